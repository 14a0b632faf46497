// File names that are not UTF-8 on their way through the toolkit: the conversions of the open path keep
// their bytes, and a box that names such a file still shows its text. Runs on a virtual display, where
// the toolkit sets up its file-name encoding as on a desktop.
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "app/wx/main_frame.h"
#include "app/wx/wx_text.h"
#include "app/wx/wx_user_interface.h"

namespace {

class Toolkit : public testing::Environment {
public:
    void SetUp() override {
        static char name[] = "wx_text_test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The desktop application object, as the program has one: it sets up the file-name encoding.
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
    void TearDown() override { wxEntryCleanup(); }
};

const testing::Environment* const toolkit = testing::AddGlobalTestEnvironment(new Toolkit);

// Reads the text of the next box and answers it.
class BoxReader : public wxModalDialogHook {
public:
    BoxReader() { Register(); }
    ~BoxReader() override { Unregister(); }

    wxString shown;
    int boxes = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++boxes;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            shown = box->GetMessage();
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

TEST(WxText, FileNamesKeepTheirBytesBothWays) {
    for (const std::string name : {"/tmp/scan\xff.bin", "/tmp/caf\xe9 1.lml", "/tmp/caf\xc3\xa9.xyz", "/tmp/plain.dat",
                                   "/tmp/\xc3(\x80\xfe.xml"}) {
        SCOPED_TRACE(name);
        const wxString text = fileNameText(name);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(fileNameBytes(text), name);
    }
}

TEST(WxText, ShownTextKeepsItsWordsAroundABadByte) {
    EXPECT_EQ(displayText("/tmp/scan\xff.bin: no scan data found.").utf8_string(),
              "/tmp/scan\xEF\xBF\xBD.bin: no scan data found.");
    EXPECT_EQ(displayText("/tmp/part\xe9.xyz").utf8_string(), "/tmp/part\xEF\xBF\xBD.xyz");
    EXPECT_EQ(displayText("caf\xc3\xa9 \"mm\"").utf8_string(), "caf\xc3\xa9 \"mm\"");
}

TEST(WxText, MessageBoxNamingSuchAFileShowsItsText) {
    WxUserInterface ui;
    BoxReader reader;
    ui.messageBox("/tmp/scan\xff.bin: There is no file or folder of that name.\nFile open failed.", "File Open Error",
                  MessageButtons::Ok);
    EXPECT_EQ(reader.boxes, 1);
    EXPECT_EQ(reader.shown.utf8_string(),
              "/tmp/scan\xEF\xBF\xBD.bin: There is no file or folder of that name.\nFile open failed.");
}

// The frame's title naming such a file reaches the window system whole.
TEST(WxText, FrameTitleNamingSuchAFileIsKept) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Orbisk");
    setFrameTitle(frame, "/tmp/part\xe9.xyz");
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Orbisk - /tmp/part\xEF\xBF\xBD.xyz");
    frame->Destroy();
}

} // namespace
