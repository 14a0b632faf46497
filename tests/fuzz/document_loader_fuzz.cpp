#include <cstdint>
#include <string>

#include "app/document_loaders.h"
#include "app/user_interface.h"
#include "tests/fuzz/fuzz_input_file.h"

// One document loader (named by ORBISK_FUZZ_LOADER) on arbitrary file bytes: it must end in sets or an
// error of the tree, and a failed load must leave the caller's list as it was.
namespace {

// The user cancels every dialog, so the image loaders take their default processing box.
class CancellingInterface : public UserInterface {
public:
    MessageAnswer messageBox(const std::string&, const std::string&, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFilesRequest&) override { return {}; }
    std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest&) override { return {}; }
    bool editValues(PropertyDialogModel&) override { return false; }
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

private:
    CancellingInterface ui_;
};

using SetLoader = void (*)(const std::string&, DocumentScanSets&, LoaderHost&);
using TransformLoader = void (*)(const std::string&, DocumentScanSets&, ZELM::MathMatrix&);

void load(SetLoader loader, const std::string& path, DocumentScanSets& sets) {
    Host host;
    loader(path, sets, host);
}

void load(TransformLoader loader, const std::string& path, DocumentScanSets& sets) {
    ZELM::MathMatrix transform;
    loader(path, sets, transform);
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
