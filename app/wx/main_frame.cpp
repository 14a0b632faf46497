/*
 * Builds the main window around one CRVDataViewDoc: the menus and accelerators come from constant
 * tables, and each command id is bound to a document, view or frame handler, with exceptions from
 * document commands shown in a message box. The status bar has seven panes in kIndicators order;
 * idle events refresh the date, time and lock-key panes, and a one-minute timer only wakes idle
 * processing so the clock moves while the program is quiet. Between beginProgress and endProgress
 * a gauge lies over the progress pane and is moved whenever pane widths or the bar's size change.
 * Help opens a file through xdg-open.
 */
#include "app/wx/main_frame.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <exception>
#include <string>
#include <system_error>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/command_ui.h"
#include "app/rv_data_view_doc.h"
#include "app/user_interface.h"
#include "app/wx/app_icon.h"
#include "app/wx/command_ids.h"
#include "app/wx/rv_data_view_view.h"
#include "app/wx/wx_text.h"

namespace {

// Pane order of the status bar: pane 0 is the stretching message pane, and paneIndexOf finds the
// other panes by their id in this array.
constexpr int kIndicators[CMainFrame::kIndicatorCount] = {
    cmd::Separator,       cmd::IndicatorProgress, cmd::IndicatorCaps, cmd::IndicatorNum,
    cmd::IndicatorScroll, cmd::IndicatorDate,     cmd::IndicatorTime};

// One menu entry: id 0 is a separator; a submenu entry names its items.
enum class Item { Plain, Check, Separator, Submenu };
// Separator entries ignore id and text; a submenu entry's submenu and submenuSize point at another
// table, which buildMenu walks recursively.
struct MenuEntry {
    Item kind;
    int id;
    const char* text;
    const MenuEntry* submenu = nullptr;
    int submenuSize = 0;
};

constexpr MenuEntry kFileMenu[] = {
    {Item::Plain, cmd::Open, "Open"},
    {Item::Separator, 0, ""},
    {Item::Plain, cmd::SaveAs, "Save &As..."},
    {Item::Separator, 0, ""},
    {Item::Plain, cmd::ChangeLogFile, "Change Log File"},
    {Item::Plain, cmd::ClearCurrentLogFile, "Clear Current Log File"},
    {Item::Separator, 0, ""},
    {Item::Plain, cmd::Exit, "Exit"},
};
constexpr MenuEntry kVerifyMenu[] = {
    {Item::Plain, cmd::SingleSphereTarget, "Single Sphere Target"},
    {Item::Plain, cmd::SphereDistance, "Sphere Distance"},
    {Item::Plain, cmd::SingleHoleTarget, "Single Hole Target"},
    {Item::Plain, cmd::HoleDistance, "Hole Distance"},
    {Item::Plain, cmd::SingleVertexCornerTarget, "Single Vertex Corner Target"},
    {Item::Plain, cmd::VertexCornerDistance, "Vertex Corner Distance"},
    {Item::Plain, cmd::BallBarLength, "Ball Bar Length"},
};
constexpr MenuEntry kFiltersMenu[] = {
    {Item::Plain, cmd::WeightedAverage, "Weighted Average"},
    {Item::Plain, cmd::ChordalDeviation, "Chordal Deviation"},
    {Item::Plain, cmd::VolumeSelector, "Volume Selector"},
};
constexpr MenuEntry kToolsMenu[] = {
    {Item::Plain, cmd::OverlapMinimization, "Overlap minimization"},
};
constexpr MenuEntry kVisualizationMenu[] = {
    {Item::Check, cmd::UsePerspectiveProjection, "Use Perspective Projection"},
    {Item::Check, cmd::FastRendering, "Fast Rendering"},
    {Item::Check, cmd::Shading, "Shading"},
    {Item::Plain, cmd::ColorScheme, "Color Scheme"},
    {Item::Plain, cmd::ChangePointSize, "Change Point Size"},
};
// std::size of the nested table fixes the submenu's item count at compile time.
constexpr MenuEntry kViewMenu[] = {
    {Item::Check, cmd::StatusBar, "&Status Bar"},
    {Item::Separator, 0, ""},
    {Item::Plain, cmd::ClearMeasuredPoints, "Clear Measured Points"},
    {Item::Separator, 0, ""},
    {Item::Submenu, wxID_ANY, "Visualization", kVisualizationMenu, std::size(kVisualizationMenu)},
};
constexpr MenuEntry kFeatureSpecificMenu[] = {
    {Item::Plain, cmd::HoleSettings, "Hole"},
};
constexpr MenuEntry kOptionsMenu[] = {
    {Item::Plain, cmd::UserInterface, "User Interface"},
    {Item::Separator, 0, ""},
    {Item::Submenu, wxID_ANY, "Feature Specific", kFeatureSpecificMenu, std::size(kFeatureSpecificMenu)},
};
constexpr MenuEntry kHelpMenu[] = {
    {Item::Plain, cmd::HelpTopics, "&Help Topics"},
    {Item::Separator, 0, ""},
    {Item::Plain, cmd::About, "&About ..."},
};

struct Popup {
    const char* title;
    const MenuEntry* entries;
    int size;
};
// The menu bar as the program has always rebuilt it at start-up.
constexpr Popup kMenuBar[] = {
    {"File", kFileMenu, std::size(kFileMenu)},
    {"Verify", kVerifyMenu, std::size(kVerifyMenu)},
    {"Filters", kFiltersMenu, std::size(kFiltersMenu)},
    {"Tools", kToolsMenu, std::size(kToolsMenu)},
    {"&View", kViewMenu, std::size(kViewMenu)},
    {"Options", kOptionsMenu, std::size(kOptionsMenu)},
    {"&Help", kHelpMenu, std::size(kHelpMenu)},
};

// Builds a new wxMenu from size entries, recursing for submenus; each submenu is handed to its
// parent menu, and the top menu to the caller, who appends it to the menu bar.
wxMenu* buildMenu(const MenuEntry* entries, int size) {
    auto* menu = new wxMenu;
    for (int i = 0; i < size; ++i) {
        const MenuEntry& entry = entries[i];
        switch (entry.kind) {
        case Item::Plain:
            menu->Append(entry.id, entry.text);
            break;
        case Item::Check:
            menu->AppendCheckItem(entry.id, entry.text);
            break;
        case Item::Separator:
            menu->AppendSeparator();
            break;
        case Item::Submenu:
            menu->AppendSubMenu(buildMenu(entry.submenu, entry.submenuSize), entry.text);
            break;
        }
    }
    return menu;
}

struct Accelerator {
    int flags;
    int key;
    int id;
};
// Several keys share a command, e.g. Ctrl+C and Ctrl+Insert both send Copy; the arrow keys and F5
// to F7 reach the view's commands.
constexpr Accelerator kAccelerators[] = {
    {wxACCEL_CTRL, 'N', cmd::New},          {wxACCEL_CTRL, 'O', cmd::Open},
    {wxACCEL_CTRL, 'S', cmd::Save},         {wxACCEL_CTRL, 'P', cmd::Print},
    {wxACCEL_CTRL, 'C', cmd::Copy},         {wxACCEL_CTRL, WXK_INSERT, cmd::Copy},
    {wxACCEL_CTRL, 'X', cmd::Cut},          {wxACCEL_SHIFT, WXK_DELETE, cmd::Cut},
    {wxACCEL_CTRL, 'V', cmd::Paste},        {wxACCEL_SHIFT, WXK_INSERT, cmd::Paste},
    {wxACCEL_CTRL, 'Z', cmd::Undo},         {wxACCEL_ALT, WXK_BACK, cmd::Undo},
    {wxACCEL_NORMAL, WXK_F5, cmd::ViewPresetF5}, {wxACCEL_NORMAL, WXK_F6, cmd::ViewPresetF6},
    {wxACCEL_NORMAL, WXK_F7, cmd::ViewPresetF7}, {wxACCEL_NORMAL, WXK_UP, cmd::RotateUp},
    {wxACCEL_NORMAL, WXK_DOWN, cmd::RotateDown}, {wxACCEL_NORMAL, WXK_LEFT, cmd::RotateLeft},
    {wxACCEL_NORMAL, WXK_RIGHT, cmd::RotateRight},
};

// Commands of the document, with the handler that sets their check mark where they have one.
struct DocumentCommand {
    int id;
    // run is called through CRVDataViewDoc::execute; update, when set, fills a CCmdUI that decides
    // the item's enabled and checked states.
    void (CRVDataViewDoc::*run)();
    void (CRVDataViewDoc::*update)(CCmdUI&) const = nullptr;
};
// Only the three visualization toggles have an update handler. Save is reached only by Ctrl+S, and
// the single-feature commands, System and AlgorithmsCommon have neither a menu item nor an
// accelerator.
constexpr DocumentCommand kDocumentCommands[] = {
    {cmd::Open, &CRVDataViewDoc::OnFileOpen},
    {cmd::Save, &CRVDataViewDoc::OnFileSave},
    {cmd::SaveAs, &CRVDataViewDoc::OnFileSaveAs},
    {cmd::ChangeLogFile, &CRVDataViewDoc::OnChangeLogFile},
    {cmd::ClearCurrentLogFile, &CRVDataViewDoc::OnClearCurrentLogFile},
    {cmd::SingleSphereTarget, &CRVDataViewDoc::OnSingleSphereTarget},
    {cmd::SphereDistance, &CRVDataViewDoc::OnSphereDistance},
    {cmd::SingleHoleTarget, &CRVDataViewDoc::OnSingleHoleTarget},
    {cmd::HoleDistance, &CRVDataViewDoc::OnHoleDistance},
    {cmd::SingleVertexCornerTarget, &CRVDataViewDoc::OnSingleVertexCornerTarget},
    {cmd::VertexCornerDistance, &CRVDataViewDoc::OnVertexCornerDistance},
    {cmd::BallBarLength, &CRVDataViewDoc::OnBallBarLength},
    {cmd::Patch, &CRVDataViewDoc::OnPatch},
    {cmd::Hole, &CRVDataViewDoc::OnHole},
    {cmd::HexHole, &CRVDataViewDoc::OnHexHole},
    {cmd::RoundSlot, &CRVDataViewDoc::OnRoundSlot},
    {cmd::SquareSlot, &CRVDataViewDoc::OnSquareSlot},
    {cmd::Sphere, &CRVDataViewDoc::OnSphere},
    {cmd::Cylinder, &CRVDataViewDoc::OnCylinder},
    {cmd::Edge, &CRVDataViewDoc::OnEdge},
    {cmd::EdgeRefPair, &CRVDataViewDoc::OnEdgeRefPair},
    {cmd::Corner, &CRVDataViewDoc::OnCorner},
    {cmd::GapAndFlush, &CRVDataViewDoc::OnGapAndFlush},
    {cmd::STypeCorner, &CRVDataViewDoc::OnSTypeCorner},
    {cmd::MinRange, &CRVDataViewDoc::OnMinRange},
    {cmd::LineRange, &CRVDataViewDoc::OnLineRange},
    {cmd::LineQuality, &CRVDataViewDoc::OnLineQuality},
    {cmd::FixtureEdge, &CRVDataViewDoc::OnFixtureEdge},
    {cmd::ClearMeasuredPoints, &CRVDataViewDoc::OnClearMeasuredPoints},
    {cmd::UsePerspectiveProjection, &CRVDataViewDoc::OnUsePerspectiveProjection,
     &CRVDataViewDoc::OnUpdateUsePerspectiveProjection},
    {cmd::FastRendering, &CRVDataViewDoc::OnFastRendering, &CRVDataViewDoc::OnUpdateFastRendering},
    {cmd::Shading, &CRVDataViewDoc::OnShading, &CRVDataViewDoc::OnUpdateShading},
    {cmd::ColorScheme, &CRVDataViewDoc::OnColorScheme},
    {cmd::ChangePointSize, &CRVDataViewDoc::OnChangePointSize},
    {cmd::UserInterface, &CRVDataViewDoc::OnUserInterface},
    {cmd::HoleSettings, &CRVDataViewDoc::OnHoleSettings},
    {cmd::System, &CRVDataViewDoc::OnSystem},
    {cmd::AlgorithmsCommon, &CRVDataViewDoc::OnAlgorithmsCommon},
    {cmd::WeightedAverage, &CRVDataViewDoc::OnWeightedAverage},
    {cmd::ChordalDeviation, &CRVDataViewDoc::OnChordalDeviation},
    {cmd::OverlapMinimization, &CRVDataViewDoc::OnOverlapMinimization},
    {cmd::VolumeSelector, &CRVDataViewDoc::OnVolumeSelector},
};

// Commands without work in the program: the clipboard, undo and print keys do nothing.
constexpr int kPendingCommands[] = {cmd::Print, cmd::Copy, cmd::Cut, cmd::Paste, cmd::Undo};

// The view's commands, reached through the accelerators.
struct ViewCommand {
    int id;
    void (CRVDataViewView::*run)();
};
// These are bound straight to the view, without the error reporting the document's commands get.
constexpr ViewCommand kViewCommands[] = {
    {cmd::ViewPresetF5, &CRVDataViewView::OnViewPresetF5}, {cmd::ViewPresetF6, &CRVDataViewView::OnViewPresetF6},
    {cmd::ViewPresetF7, &CRVDataViewView::OnViewPresetF7}, {cmd::RotateUp, &CRVDataViewView::OnRotateUp},
    {cmd::RotateDown, &CRVDataViewView::OnRotateDown},     {cmd::RotateLeft, &CRVDataViewView::OnRotateLeft},
    {cmd::RotateRight, &CRVDataViewView::OnRotateRight},
};

// localtime_r is the POSIX form; a result that does not fit in 128 bytes makes strftime return 0,
// giving an empty string.
std::string formatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// An error that leaves a command is shown, not allowed to end the program.
template <class Body> void runReported(wxWindow* parent, Body&& body) {
    // Only std::exception and types derived from it are caught and shown; anything else still
    // leaves the handler.
    try {
        body();
    } catch (const std::exception& error) {
        wxMessageBox(wxString::FromUTF8(error.what()), kApplicationTitle, wxOK | wxICON_ERROR, parent);
    }
}

} // namespace

// The title reads kApplicationTitle, a dash and text, passed through displayText before it is set.
void setFrameTitle(wxWindow* window, const std::string& text) {
    window->SetLabel(displayText(std::string(kApplicationTitle) + " - " + text));
}

CMainFrame::CMainFrame(CRVDataViewDoc& document)
    : wxFrame(nullptr, wxID_ANY, kApplicationTitle, wxDefaultPosition, wxSize(1000, 760)),
      document_(document), statusTimer_(this, kStatusTimerId) {
    SetIcons(appIcons());
    buildMenuBar();
    setAccelerators();
    view_ = new CRVDataViewView(this, document_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    // The status bar is made before the bindings, since the status-bar and idle handlers
    // dereference statusBar_; a failure aborts construction with an exception.
    if (!createStatusBar()) {
        throw std::runtime_error("the status bar could not be created");
    }
    bindCommands();
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    // The timer has nothing to do but make the idle update of the clock panes run.
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); }, kStatusTimerId);
}

CMainFrame::~CMainFrame() {
    // Stopped so that no tick reaches a frame being torn down.
    statusTimer_.Stop();
}

void CMainFrame::showInWorkArea() {
    // A first show waits for the window manager to tell the border sizes, and GTK then lays the menu
    // bar out in a window of no width (a Gtk-CRITICAL at every start). Shown and hidden at once, the
    // window is realised without being mapped, and the real show below happens at once.
    Show(true);
    Hide();
    const wxRect area = wxDisplay(this).GetClientArea();
    wxSize size = GetSize();
    // DecTo shrinks each side to at most the area's: a 1000 by 760 frame in an 800 by 600 area
    // becomes 800 by 600.
    size.DecTo(area.GetSize());
    // Centres the frame in the area: for a 1920 by 1040 area at the origin and a 1000 by 760 frame
    // the corner is (460, 140).
    const wxPoint corner = area.GetPosition() + wxPoint((area.width - size.x) / 2, (area.height - size.y) / 2);
    SetSize(wxRect(corner, size));
    Show(true);
}

void CMainFrame::buildMenuBar() {
    auto* bar = new wxMenuBar;
    for (const Popup& popup : kMenuBar) {
        bar->Append(buildMenu(popup.entries, popup.size), popup.title);
    }
    SetMenuBar(bar);
}

void CMainFrame::setAccelerators() {
    // wxAcceleratorTable takes an array of wxAcceleratorEntry, so the constant table is copied
    // into one first.
    wxAcceleratorEntry entries[std::size(kAccelerators)];
    for (std::size_t i = 0; i < std::size(kAccelerators); ++i) {
        entries[i].Set(kAccelerators[i].flags, kAccelerators[i].key, kAccelerators[i].id);
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}

bool CMainFrame::createStatusBar() {
    statusBar_ = CreateStatusBar(kIndicatorCount, wxSTB_DEFAULT_STYLE, cmd::StatusBar);
    if (statusBar_ == nullptr) {
        return false;
    }
    // The indices come from the constant kIndicators, so they stay fixed for the frame's life.
    progressPane_ = paneIndexOf(cmd::IndicatorProgress);
    datePane_ = paneIndexOf(cmd::IndicatorDate);
    timePane_ = paneIndexOf(cmd::IndicatorTime);
    // The gauge must follow the progress pane whenever the bar is resized.
    statusBar_->Bind(wxEVT_SIZE, &CMainFrame::OnStatusBarSize, this);
    // 60 seconds: the timer wakes idle processing once a minute so the clock panes are redrawn.
    return setIndicators(kIndicators, kIndicatorCount, 60);
}

// Linear search of kIndicators; -1 when id is not one of the panes.
int CMainFrame::paneIndexOf(int id) const {
    for (int i = 0; i < kIndicatorCount; ++i) {
        if (kIndicators[i] == id) {
            return i;
        }
    }
    return -1;
}

bool CMainFrame::setIndicators(const int* ids, int count, int seconds) {
    // Any count other than kIndicatorCount is rejected, which makes createStatusBar and so the
    // constructor fail.
    if (count != kIndicatorCount) {
        return false;
    }
    statusTimer_.Start(seconds * 1000);
    std::copy(ids, ids + count, indicators_.begin());
    // Width 0 means not yet measured and is shown as 40 pixels by updatePaneWidths; -1 lets pane 0
    // take the space the other panes leave.
    paneWidths_.fill(0);
    paneWidths_[0] = -1;
    updatePaneWidths();
    // Placeholder texts: idle updates replace the date and time ones, beginProgress and
    // endProgress the progress one.
    setPaneText(progressPane_, "Progress");
    setPaneText(datePane_, "Date");
    setPaneText(timePane_, "Time");
    return true;
}

void CMainFrame::bindCommands() {
    bindDocumentCommands();
    bindFrameCommands();
    CRVDataViewView* view = view_;
    for (const ViewCommand& command : kViewCommands) {
        // entry points into the constant kViewCommands array, which outlives every binding; the
        // member pointer is called on the view captured at bind time.
        Bind(wxEVT_MENU, [view, entry = &command](wxCommandEvent&) { (view->*(entry->run))(); }, command.id);
    }
    for (int id : kPendingCommands) {
        // Pending commands get no menu handler; this update-UI handler keeps them disabled.
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, id);
    }
}

void CMainFrame::bindDocumentCommands() {
    CRVDataViewDoc* document = &document_;
    for (const DocumentCommand& command : kDocumentCommands) {
        wxWindow* parent = this;
        Bind(wxEVT_MENU,
             [parent, document, entry = &command](wxCommandEvent&) {
                 // Each document command runs through execute, and an exception it throws ends in
                 // a message box over this frame.
                 runReported(parent, [document, entry] { document->execute(entry->run); });
             },
             command.id);
        if (command.update != nullptr) {
            Bind(wxEVT_UPDATE_UI,
                 [document, update = command.update](wxUpdateUIEvent& event) {
                     // A fresh CCmdUI for each update event, so state from an earlier item never
                     // carries over.
                     CCmdUI state;
                     (document->*update)(state);
                     event.Enable(state.enabled);
                     event.Check(state.checked);
                 },
                 command.id);
        }
    }
}

void CMainFrame::bindFrameCommands() {
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, cmd::Exit);
    // "New" keeps the one document as it is.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {}, cmd::New);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleStatusBar, this, cmd::StatusBar);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateStatusBar, this, cmd::StatusBar);
    // All four help ids open the same help file.
    for (int id : {cmd::HelpTopics, cmd::Help, cmd::ContextHelp, cmd::DefaultHelp}) {
        Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, id);
    }
}

void CMainFrame::OnExit(wxCommandEvent&) {
    Close();
}

void CMainFrame::OnToggleStatusBar(wxCommandEvent&) {
    // SendSizeEvent makes the frame lay out again, so the view takes up or gives back the bar's
    // height.
    statusBar_->Show(!statusBar_->IsShown());
    SendSizeEvent();
}

void CMainFrame::OnUpdateStatusBar(wxUpdateUIEvent& event) {
    event.Check(statusBar_->IsShown());
}

void CMainFrame::OnHelp(wxCommandEvent&) {
    WinHelp();
}

// --- status bar --------------------------------------------------------------------------------

void CMainFrame::OnIdle(wxIdleEvent& event) {
    // Skip lets other idle handlers run too.
    event.Skip();
    // Nothing is measured while the bar is hidden; the panes catch up on the first idle event
    // after it is shown again.
    if (statusBar_ == nullptr || !statusBar_->IsShown()) {
        return;
    }
    // These run on every idle event; updatePaneWidths and setPaneText only touch the bar when a
    // width or a text changed, which keeps the repeated calls cheap.
    OnUpdateDate();
    OnUpdateTime();
    updateKeyStates();
}

void CMainFrame::OnUpdateDate() {
    const wxString text = wxString::FromUTF8(formatNow("%x"));
    paneWidths_[datePane_] = paneWidthFor(text);
    // The progress pane takes a third of the bar.
    paneWidths_[progressPane_] = statusBar_->GetClientSize().GetWidth() / 3;
    updatePaneWidths();
    setPaneText(datePane_, text);
}

void CMainFrame::OnUpdateTime() {
    // %-H, a glibc extension, drops the hour's leading zero, and two spaces follow the minutes, so
    // 9:05 shows as "9:05  ".
    const wxString text = wxString::FromUTF8(formatNow("%-H:%M  "));
    paneWidths_[timePane_] = paneWidthFor(text);
    updatePaneWidths();
    setPaneText(timePane_, text);
}

void CMainFrame::updateKeyStates() {
    struct KeyPane {
        int id;
        wxKeyCode key;
        const char* text;
    };
    static constexpr KeyPane kKeys[] = {{cmd::IndicatorCaps, WXK_CAPITAL, "CAP"},
                                        {cmd::IndicatorNum, WXK_NUMLOCK, "NUM"},
                                        {cmd::IndicatorScroll, WXK_SCROLL, "SCRL"}};
    for (const KeyPane& pane : kKeys) {
        const int index = paneIndexOf(pane.id);
        // The width always fits the label, even when the key is off and the pane is blank, so the
        // panes do not jump as keys toggle.
        paneWidths_[index] = paneWidthFor(pane.text);
        setPaneText(index, wxGetKeyState(pane.key) ? pane.text : "");
    }
    updatePaneWidths();
}

// A pane shows its text whole only with room for the bar's margins on both sides of it.
int CMainFrame::paneWidthFor(const wxString& text) const {
    // 8 pixels of margin on each side of the text, plus the bar's border on each side.
    constexpr int kTextMargins = 2 * 8;
    return statusBar_->GetTextExtent(text).GetWidth() + kTextMargins + 2 * statusBar_->GetBorderX();
}

void CMainFrame::updatePaneWidths() {
    int widths[kIndicatorCount];
    bool changed = false;
    for (int i = 0; i < kIndicatorCount; ++i) {
        // Unmeasured panes (0) get 40 pixels; pane 0 keeps -1 and stretches.
        widths[i] = paneWidths_[i] == 0 ? 40 : paneWidths_[i];
        changed = changed || widths[i] != statusBar_->GetStatusWidth(i);
    }
    // The widths are set only if one differs from the bar's, and then the gauge is moved, since
    // the field rectangles have moved with them.
    if (changed) {
        statusBar_->SetStatusWidths(kIndicatorCount, widths);
        placeProgressBar();
    }
}

void CMainFrame::setPaneText(int pane, const wxString& text) {
    // Writing only changed text spares the bar a redraw on every idle event.
    if (statusBar_->GetStatusText(pane) != text) {
        statusBar_->SetStatusText(text, pane);
    }
}

void CMainFrame::OnStatusBarSize(wxSizeEvent& event) {
    event.Skip();
    placeProgressBar();
}

void CMainFrame::placeProgressBar() {
    if (progress_ == nullptr) {
        return;
    }
    wxRect rect;
    // GetFieldRect fails for an invalid pane, and the gauge then stays where it is.
    if (statusBar_->GetFieldRect(progressPane_, rect)) {
        progress_->SetSize(rect);
    }
}

void CMainFrame::beginProgress() {
    // GTK draws its bar thinner than the pane: the pane's own text would show through around it.
    setPaneText(progressPane_, wxEmptyString);
    wxRect rect;
    statusBar_->GetFieldRect(progressPane_, rect);
    // A gauge left from an earlier beginProgress is deleted before the new one is made, so at most
    // one exists.
    delete progress_;
    // The gauge is a child of the bar, placed on the progress pane's rectangle, with a range of 0
    // to 100.
    progress_ = new wxGauge(statusBar_, cmd::IndicatorProgress, 100, rect.GetPosition(), rect.GetSize(),
                            wxGA_HORIZONTAL | wxGA_SMOOTH);
    progress_->SetRange(100);
    progress_->Show();
    // Starts at 5; setProgress then takes positions on the same 0 to 100 scale.
    progress_->SetValue(5);
}

void CMainFrame::setProgress(int position) {
    if (progress_ != nullptr) {
        progress_->SetValue(position);
    }
}

void CMainFrame::endProgress() {
    if (progress_ != nullptr) {
        // Destroy lets the toolkit delete the gauge; progress_ is cleared so setProgress and
        // placeProgressBar skip it.
        progress_->Destroy();
        progress_ = nullptr;
    }
    // The pane keeps this text until the next beginProgress clears it.
    statusBar_->SetStatusText("Status OK", progressPane_);
}

// --- help --------------------------------------------------------------------------------------

// The help file is opened by the desktop's default application for it, started without a shell.
void CMainFrame::WinHelp() {
    // The error_code overload reports a failed check in error instead of throwing; a missing or
    // non-regular path gets a message.
    std::error_code error;
    if (!std::filesystem::is_regular_file(helpPath_, error)) {
        wxMessageBox(wxString::FromUTF8("The help file " + helpPath_.string() + " does not exist."),
                     kApplicationTitle, wxOK | wxICON_INFORMATION, this);
        return;
    }
    wxPathList searchPath;
    searchPath.AddEnvList("PATH");
    // Looks xdg-open up on PATH; an empty result means it was not found there.
    const wxString opener = searchPath.FindAbsoluteValidPath("xdg-open");
    const std::string file = helpPath_.string();
    // argv runs xdg-open by name with the path as one argument, so spaces or shell characters in
    // it are not interpreted; the list ends with nullptr as wxExecute requires.
    const char* const argv[] = {"xdg-open", file.c_str(), nullptr};
    // In asynchronous mode wxExecute returns 0 when the process could not be started.
    if (opener.empty() || wxExecute(argv, wxEXEC_ASYNC) == 0) {
        wxMessageBox(wxString::FromUTF8("No application could open the help file " + file + "."),
                     kApplicationTitle, wxOK | wxICON_INFORMATION, this);
    }
}
