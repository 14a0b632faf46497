/*
 * Puts the program's user interface requests on wxWidgets windows, with the main frame as their
 * parent once it is attached. Message boxes, file, colour and settings dialogs are shown modally,
 * and their answers are turned into the program's own types. The settings dialogs write their
 * values back into the caller's model only when closed with OK. File dialogs read the chosen names
 * from the GTK chooser when its functions can be found at run time, and fall back on the toolkit's
 * paths otherwise. Progress, status, title, close and view requests go to the frame and are
 * dropped while no frame is attached.
 */
#include "app/wx/wx_user_interface.h"

#include <dlfcn.h>

#include <wx/evtloop.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/color_scheme_dlg.h"
#include "app/file_dialog_filter.h"
#include "app/ui_options_dlg.h"
#include "app/wx/color_scheme_window.h"
#include "app/wx/main_frame.h"
#include "app/wx/measured_dlg_window.h"
#include "app/wx/property_dialog_window.h"
#include "app/wx/rv_data_view_view.h"
#include "app/wx/ui_options_window.h"
#include "app/wx/wx_text.h"

namespace {

wxString wx(const std::string& text) {
    return displayText(text);
}

// The names chosen in the dialog, as the file system holds them. The toolkit hands its GTK dialog's names
// over as UTF-8 and empties any that is not; the GTK chooser's own list keeps their bytes, and is reached
// at run time (the program carries no GTK headers). Empty when it cannot be reached.
std::vector<std::string> chosenFileNames(wxFileDialog& dialog) {
    struct GSList {
        void* data;
        GSList* next;
    };
    using GetFileNames = GSList* (*)(void*);
    using FreeData = void (*)(void*);
    using FreeList = void (*)(GSList*);
    // The symbols are looked up once, on the first call, and kept for every later dialog; a null
    // result from any lookup makes each call fall back on the toolkit's paths.
    static const auto getFileNames =
        reinterpret_cast<GetFileNames>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filenames"));
    static const auto freeData = reinterpret_cast<FreeData>(dlsym(RTLD_DEFAULT, "g_free"));
    static const auto freeList = reinterpret_cast<FreeList>(dlsym(RTLD_DEFAULT, "g_slist_free"));
    std::vector<std::string> names;
    if (getFileNames == nullptr || freeData == nullptr || freeList == nullptr || dialog.GetHandle() == nullptr) {
        return names;
    }
    GSList* list = getFileNames(dialog.GetHandle());
    // Each name the chooser returns is copied byte for byte and then freed with g_free, and the
    // list itself is freed after the loop.
    for (GSList* entry = list; entry != nullptr; entry = entry->next) {
        names.emplace_back(static_cast<const char*>(entry->data));
        freeData(entry->data);
    }
    freeList(list);
    return names;
}

// MessageButtons::Ok gets a plain OK box with no icon.
long messageStyle(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
        return wxYES_NO | wxICON_QUESTION;
    case MessageButtons::YesNoCancel:
        return wxYES_NO | wxCANCEL | wxICON_QUESTION;
    case MessageButtons::Ok:
        break;
    }
    return wxOK;
}

// Any result other than yes, no or cancel, such as wxID_OK, counts as Ok.
MessageAnswer answerOf(int result) {
    switch (result) {
    case wxID_YES:
        return MessageAnswer::Yes;
    case wxID_NO:
        return MessageAnswer::No;
    case wxID_CANCEL:
        return MessageAnswer::Cancel;
    default:
        return MessageAnswer::Ok;
    }
}

} // namespace

std::string fileDialogWildcard(const std::string& filter) {
    std::string wildcard = filter;
    // Only trailing bars are removed, so "Scans (*.txt)|*.txt||" becomes "Scans (*.txt)|*.txt" and
    // the wildcard ends with its last pattern.
    while (!wildcard.empty() && wildcard.back() == '|') {
        wildcard.pop_back();
    }
    return wildcard;
}

MessageAnswer WxUserInterface::messageBox(const std::string& text, const std::string& title,
                                          MessageButtons buttons) {
    wxMessageDialog box(frame_, wx(text), wx(title), messageStyle(buttons));
    return answerOf(box.ShowModal());
}

std::vector<std::filesystem::path> WxUserInterface::chooseFilesToOpen(const OpenFilesRequest& request) {
    // The dialog starts in the folder of the file last opened, with that file's name filled in.
    wxFileDialog dialog(frame_, wx(request.title), fileNameText(request.initialName.parent_path().string()),
                        fileNameText(request.initialName.filename().string()),
                        wx(fileDialogWildcard(request.filter)), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    std::vector<std::filesystem::path> paths;
    if (dialog.ShowModal() != wxID_OK) {
        return paths;
    }
    // The GTK chooser's names come first because they keep bytes that are not UTF-8.
    for (const std::string& name : chosenFileNames(dialog)) {
        paths.emplace_back(name);
    }
    // When the chooser list is empty or out of reach, the toolkit's paths are converted back to
    // file system bytes instead.
    if (paths.empty()) {
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        for (const wxString& path : chosen) {
            paths.emplace_back(fileNameBytes(path));
        }
    }
    return paths;
}

std::optional<std::filesystem::path> WxUserInterface::chooseFileToSave(const SaveFileRequest& request) {
    long style = wxFD_SAVE;
    if (request.promptOverwrite) {
        style |= wxFD_OVERWRITE_PROMPT;
    }
    // An empty request title falls back to the toolkit's standard prompt.
    const wxString title = request.title.empty() ? wxString(wxFileSelectorPromptStr) : wx(request.title);
    const std::filesystem::path initialName = initialNameShown(request.initialName, request.defaultExtension);
    wxFileDialog dialog(frame_, title, fileNameText(initialName.parent_path().string()),
                        fileNameText(initialName.filename().string()), wx(fileDialogWildcard(request.filter)), style);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    const std::vector<std::string> chosen = chosenFileNames(dialog);
    // The first name from the chooser is preferred, then the toolkit's path, and the result goes
    // through withChosenExtension together with the filter, the index of the filter the user
    // picked and the default extension.
    return withChosenExtension(chosen.empty() ? fileNameBytes(dialog.GetPath()) : chosen.front(), request.filter,
                               dialog.GetFilterIndex(),
                               request.defaultExtension);
}

bool WxUserInterface::editValues(PropertyDialogModel& dialog) {
    CPropertyDialogWindow window(frame_, dialog);
    if (window.ShowModal() != wxID_OK) {
        return false;
    }
    // The model is written only after OK; on cancel storeInto is never called.
    window.storeInto(dialog);
    return true;
}

void WxUserInterface::showResult(const std::string& text) {
    CMeasuredDlgWindow box(frame_, text);
    box.ShowModal();
}

std::optional<COLORREF> WxUserInterface::chooseColour(COLORREF initial) {
    wxColourData data;
    data.SetChooseFull(true);
    // The COLORREF is split into its channels for the dialog and put back together from the chosen
    // colour with rgbColor.
    data.SetColour(wxColour(redOf(initial), greenOf(initial), blueOf(initial)));
    wxColourDialog dialog(frame_, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    const wxColour chosen = dialog.GetColourData().GetColour();
    return rgbColor(chosen.Red(), chosen.Green(), chosen.Blue());
}

bool WxUserInterface::editColorScheme(CColorSchemeDlg& dialog) {
    CColorSchemeWindow window(frame_, dialog);
    if (window.ShowModal() != wxID_OK) {
        return false;
    }
    window.storeInto(dialog);
    return true;
}

bool WxUserInterface::editUnitOptions(CUIOptionsDlg& dialog) {
    CUIOptionsWindow window(frame_, dialog);
    if (window.ShowModal() != wxID_OK) {
        return false;
    }
    window.storeInto(dialog);
    return true;
}

// This and the other frame methods do nothing until attach has given them a frame.
void WxUserInterface::beginProgress() {
    if (frame_ != nullptr) {
        frame_->beginProgress();
    }
}

void WxUserInterface::setProgress(int position) {
    if (frame_ != nullptr) {
        frame_->setProgress(position);
    }
}

void WxUserInterface::endProgress() {
    if (frame_ != nullptr) {
        frame_->endProgress();
    }
}

// Repaints, size changes, timers and user input, so the view can be turned and zoomed while the work
// runs; the document refuses the commands that input may reach, and the application the close box.
void WxUserInterface::keepResponsive() {
    // There is no active loop before the main loop starts, and then nothing is dispatched; events
    // of other categories stay queued until the work returns.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT | wxEVT_CATEGORY_TIMER);
    }
}

void WxUserInterface::setStatusText(int pane, const std::string& text) {
    // The text is dropped when the frame has no status bar.
    if (frame_ != nullptr && frame_->GetStatusBar() != nullptr) {
        frame_->SetStatusText(wx(text), pane);
    }
}

void WxUserInterface::setFrameTitle(const std::string& title) {
    if (frame_ != nullptr) {
        ::setFrameTitle(frame_, title);
    }
}

void WxUserInterface::closeMainWindow() {
    if (frame_ != nullptr) {
        // Close sends a close event, so whatever handles it decides whether the frame really
        // closes.
        frame_->Close();
    }
}

void WxUserInterface::updateAllViews() {
    if (frame_ != nullptr && frame_->view() != nullptr) {
        // The view is asked to redraw only when the frame has one.
        frame_->view()->OnUpdate();
    }
}
