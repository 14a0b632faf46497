/*
 * Enforces include boundaries by reading headers as plain text. It walks every folder under the
 * source root, prunes top-level build and hidden folders, and flags each header outside the
 * renderer and desktop folders whose include line names a GL/ or wx/ header. A second test fixes
 * which lines the matcher counts, and a third checks that files directly in the errors folder
 * quote no project header from another folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Only the renderer reaches OpenGL and only the desktop program reaches wxWidgets: no other header may
// include their headers, or the document and the libraries below it would depend on them.

namespace {

namespace fs = std::filesystem;

// The root path comes from a compile definition, so the test reads the tree it was built from.
const fs::path kRoot = ORBISK_SOURCE_DIR;

// Folders (relative to the root) whose headers may include the toolkit's or GL's headers.
const char* const kAllowed[] = {"app/render", "app/wx", "tests/app/render", "tests/app/wx"};

// Only headers are checked; source files may include these libraries.
bool isHeader(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

bool isAllowed(const fs::path& relative) {
    const std::string text = relative.generic_string();
    for (const char* folder : kAllowed) {
        // The slash keeps "app/render" from admitting a folder such as "app/renderer".
        const std::string prefix = std::string(folder) + "/";
        if (text.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

bool skippedFolder(const fs::path& relative) {
    // Only the first component of the relative path is checked, so only top-level folders starting
    // with "build" or a dot are pruned.
    const std::string first = relative.begin()->string();
    return first.rfind("build", 0) == 0 || first.front() == '.';
}

// Lines such as `#include <GL/gl.h>` or `#  include "wx/frame.h"`.
bool includesForbidden(const std::string& line) {
    // Matches optional blanks, '#', optional blanks, "include", optional blanks, then < or "; for
    // "#  include \"wx/frame.h\"" the target becomes wx/frame.h". The prefix test is
    // case-sensitive, so "glib.h" passes.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') {
        return false;
    }
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) {
        return false;
    }
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) {
        return false;
    }
    const std::string target = line.substr(i + 1);
    return target.rfind("GL/", 0) == 0 || target.rfind("wx/", 0) == 0;
}

std::vector<std::string> offendingHeaders() {
    std::vector<std::string> offenders;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), kRoot);
        if (it->is_directory()) {
            if (skippedFolder(relative)) {
                // Stops the iterator from descending into the pruned folder; the folder entry
                // itself is skipped by the continue.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!isHeader(relative) || isAllowed(relative)) {
            continue;
        }
        std::ifstream in(it->path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (includesForbidden(line)) {
                // Reported as path:line: text so each failure points straight at the include.
                offenders.push_back(relative.generic_string() + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return offenders;
}

TEST(SourceBoundaries, NoHeaderOutsideTheRendererAndTheDesktopProgramIncludesGLOrWx) {
    const std::vector<std::string> offenders = offendingHeaders();
    for (const std::string& offender : offenders) {
        // Each offender fails separately, so one run shows them all.
        ADD_FAILURE() << offender;
    }
    EXPECT_TRUE(offenders.empty());
}

TEST(SourceBoundaries, TheCheckRecognisesIncludeLines) {
    const struct {
        const char* line;
        bool forbidden;
    } cases[] = {
        {"#include <GL/gl.h>", true},
        {"#  include \"wx/frame.h\"", true},
        {"\t#include <wx/wx.h>", true},
        {"#include <GL/glu.h>", true},
        {"#include \"app/render/gl_api.h\"", false},
        {"// #include <GL/gl.h>", false},
        {"#include <glib.h>", false},
        {"#include <string>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(includesForbidden(c.line), c.forbidden) << c.line;
    }
}

// The exception tree is the bottom folder: every project header it includes is one of its own.
TEST(SourceBoundaries, TheExceptionTreeIncludesOnlyItsOwnHeaders) {
    // Only the errors folder's top level is read; subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(kRoot / "errors")) {
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // 10 is the length of `#include "`, so the compare reads the seven characters after
            // the quote; angle-bracket includes are not examined.
            const std::size_t quote = line.find("#include \"");
            if (quote != std::string::npos) {
                EXPECT_EQ(line.compare(quote + 10, 7, "errors/"), 0)
                    << entry.path().filename().string() << ":" << number << ": " << line;
            }
        }
    }
}

} // namespace
