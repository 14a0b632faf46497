#include <cstdint>
#include <string>

#include "app/document_loaders.h"
#include "app/property_dialog_model.h"
#include "app/user_interface.h"
#include "tests/fuzz/fuzz_input_file.h"

// One document loader (named by ORBISK_FUZZ_LOADER) on arbitrary file bytes: it must end in sets or an
// error of the tree, and a failed load must leave the caller's list as it was.
namespace {

// The user cancels every question but the image loaders' processing box, which is kept to a band of
// 21 rows below its default top so that a run takes milliseconds rather than a whole image's points.
class FuzzInterface : public UserInterface {
public:
    MessageAnswer messageBox(const std::string&, const std::string&, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFilesRequest&) override { return {}; }
    std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest&) override { return {}; }
    bool editValues(PropertyDialogModel& dialog) override {
        if (dialog.title != "Processing Box Settings")
            return false;
        dialog.rows[2].text = std::to_string(std::stoi(dialog.rows[0].text) + 20);
        return true;
    }
    void showResult(const std::string&) override {}
    std::optional<COLORREF> chooseColour(COLORREF) override { return {}; }
    bool editColorScheme(CColorSchemeDlg&) override { return false; }
    bool editUnitOptions(CUIOptionsDlg&) override { return false; }
    void beginProgress() override {}
    void setProgress(int) override {}
    void endProgress() override {}
    void setStatusText(int, const std::string&) override {}
    void setFrameTitle(const std::string&) override {}
    void updateAllViews() override {}
};

class Host : public LoaderHost {
public:
    UserInterface& userInterface() override { return ui_; }
    void setProgress(int) override {}
    void addPointTag(const MeasuredPoint&) override {}
    void tellStop(const std::string&) override {}

private:
    FuzzInterface ui_;
};

using SetLoader = void (*)(const std::string&, DocumentScanSets&, LoaderHost&);
using TransformLoader = void (*)(const std::string&, DocumentScanSets&, ZELM::MathMatrix&, LoaderHost&);

[[maybe_unused]] void load(SetLoader loader, const std::string& path, DocumentScanSets& sets) {
    Host host;
    loader(path, sets, host);
}

[[maybe_unused]] void load(TransformLoader loader, const std::string& path, DocumentScanSets& sets) {
    ZELM::MathMatrix transform;
    Host host;
    loader(path, sets, transform, host);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = orbisk_fuzz::inputFile(data, size);
    DocumentScanSets sets;
    bool failed = false;
    try {
        load(ORBISK_FUZZ_LOADER, path, sets);
    } catch (const ZELM::ERVException&) {
        failed = true;
    }
    if (failed && !sets.empty())
        __builtin_trap(); // a failed file must add nothing
    for (ZELM::_ScanSet<double>* set : sets)
        delete set;
    return 0;
}
