#pragma once

#include <wx/defs.h>

// Command numbers of the menus, accelerators and status panes. The program's own commands keep the
// numbers they have always had; the framework's are the toolkit's stock ids.
namespace cmd {

// The program's command numbers lie above the toolkit's menu-id range; each is moved down by the same
// offset, so its old number stays readable here.
constexpr int fromCommandNumber(int number) {
    return number - 0x8000 + 20000;
}

// Framework commands: the toolkit's own ids (menu ids stay below 0x7FFF).
inline constexpr int New = wxID_NEW;
inline constexpr int Open = wxID_OPEN;
inline constexpr int Save = wxID_SAVE;
inline constexpr int SaveAs = wxID_SAVEAS;
inline constexpr int Print = wxID_PRINT;
inline constexpr int Copy = wxID_COPY;
inline constexpr int Cut = wxID_CUT;
inline constexpr int Paste = wxID_PASTE;
inline constexpr int Undo = wxID_UNDO;
inline constexpr int About = wxID_ABOUT;
inline constexpr int Exit = wxID_EXIT;
inline constexpr int HelpTopics = wxID_HELP_CONTENTS;
inline constexpr int ContextHelp = wxID_HELP_CONTEXT;
inline constexpr int Help = wxID_HELP;
inline constexpr int DefaultHelp = wxID_HELP_INDEX;
inline constexpr int StatusBar = wxID_HIGHEST + 1;

// Verification.
inline constexpr int SingleSphereTarget = fromCommandNumber(32793);
inline constexpr int SphereDistance = fromCommandNumber(32795);
inline constexpr int SingleHoleTarget = fromCommandNumber(32796);
inline constexpr int HoleDistance = fromCommandNumber(32797);
inline constexpr int SingleVertexCornerTarget = fromCommandNumber(32800);
inline constexpr int VertexCornerDistance = fromCommandNumber(32801);
inline constexpr int BallBarLength = fromCommandNumber(32804);

// Single-feature commands: reached by number only, they have no menu item.
inline constexpr int Patch = fromCommandNumber(32771);
inline constexpr int Hole = fromCommandNumber(32772);
inline constexpr int HexHole = fromCommandNumber(32799);
inline constexpr int RoundSlot = fromCommandNumber(32773);
inline constexpr int SquareSlot = fromCommandNumber(32774);
inline constexpr int Sphere = fromCommandNumber(32775);
inline constexpr int Cylinder = fromCommandNumber(32780);
inline constexpr int Edge = fromCommandNumber(32776);
inline constexpr int EdgeRefPair = fromCommandNumber(32815);
inline constexpr int Corner = fromCommandNumber(32777);
inline constexpr int GapAndFlush = fromCommandNumber(32778);
inline constexpr int STypeCorner = fromCommandNumber(32779);
inline constexpr int MinRange = fromCommandNumber(32806);
inline constexpr int LineRange = fromCommandNumber(32807);
inline constexpr int LineQuality = fromCommandNumber(32812);
inline constexpr int FixtureEdge = fromCommandNumber(32816);

// Log.
inline constexpr int ChangeLogFile = fromCommandNumber(32802);
inline constexpr int ClearCurrentLogFile = fromCommandNumber(32805);

// Scan-data commands.
inline constexpr int WeightedAverage = fromCommandNumber(32808);
inline constexpr int ChordalDeviation = fromCommandNumber(32809);
inline constexpr int VolumeSelector = fromCommandNumber(32821);
inline constexpr int OverlapMinimization = fromCommandNumber(32810);

// Settings.
inline constexpr int ClearMeasuredPoints = fromCommandNumber(32798);
inline constexpr int UsePerspectiveProjection = fromCommandNumber(32785);
inline constexpr int FastRendering = fromCommandNumber(32786);
inline constexpr int Shading = fromCommandNumber(32811);
inline constexpr int ColorScheme = fromCommandNumber(32787);
inline constexpr int ChangePointSize = fromCommandNumber(32788);
inline constexpr int System = fromCommandNumber(32783);
inline constexpr int UserInterface = fromCommandNumber(32784);
inline constexpr int AlgorithmsCommon = fromCommandNumber(32803);
inline constexpr int HoleSettings = fromCommandNumber(32814);

// The view's keys.
inline constexpr int ViewPresetF5 = fromCommandNumber(32789);
inline constexpr int ViewPresetF6 = fromCommandNumber(32790);
inline constexpr int ViewPresetF7 = fromCommandNumber(32791);
inline constexpr int RotateUp = fromCommandNumber(32817);
inline constexpr int RotateDown = fromCommandNumber(32818);
inline constexpr int RotateLeft = fromCommandNumber(32819);
inline constexpr int RotateRight = fromCommandNumber(32820);

// Status-bar panes.
inline constexpr int Separator = 0;
inline constexpr int IndicatorDate = 102;
inline constexpr int IndicatorTime = 103;
inline constexpr int IndicatorProgress = 104;
inline constexpr int IndicatorCaps = 59137;
inline constexpr int IndicatorNum = 59138;
inline constexpr int IndicatorScroll = 59139;

} // namespace cmd
