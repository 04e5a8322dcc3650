// The project file's frame: section codes in writing order, the label lines
// and the import's messages in the three languages.
//
// A project file is text, one item per line ended by "\n":
//   the job's title, the time-zone text, the warning line,
//   "Inter version:" and the version number,
//   "Option:" and the section mask,
//   then for every section whose code is in the mask, in the order of
//   kProjectSections: its title line, its code, the owner's own text form,
//   and an empty line.
// Readers skip label lines whatever their language, except the "Option:"
// line, which must be in the reader's language.
#pragma once
#include "support/option_text.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

namespace kvprj {

// Texts in the order English, Simplified Chinese, Traditional Chinese.
using Texts = const wchar_t* const[3];

// The text of the current language (the label sets of the option records).
inline const wchar_t* Pick(const Texts& texts) { return texts[kvopt::nLabelSet()]; }

enum SectionCode : WORD {
    kJob = 1,
    kMeasureOptions = 2,
    kRover = 4,
    kBase = 8,
    kDatum = 16,
    kPoints = 32,
    kLines = 64,
    kRoad = 128,
    kCalibration = 256,
    kAntenna = 512,
};

struct Section {
    WORD code;
    Texts title;
};

// Writing order of the sections.
inline constexpr Section kProjectSections[] = {
    {kJob, {L"[Job parameter]", L"[任务参数]", L"[任務參數]"}},
    {kMeasureOptions, {L"[Measure point option]", L"[测量点选项]", L"[測量點選項]"}},
    {kRover, {L"[Rover option]", L"[流动站选项]", L"[流動站選項]"}},
    {kBase, {L"[Base option]", L"[基准站选项]", L"[基準站選項]"}},
    {kAntenna, {L"[Antenna parameter]", L"[天线参数]", L"[天線參數]"}},
    {kDatum, {L"[Datum parameter]", L"[坐标参数]", L"[坐標參數]"}},
    {kCalibration, {L"[Calibration point parameter]", L"[校正点的参数]", L"[校正點的參數]"}},
    {kPoints, {L"[Point array]", L"[点列]", L"[點列]"}},
    {kLines, {L"[Line array]", L"[直线列]", L"[直線列]"}},
    {kRoad, {L"[Road array]", L"[道路列]", L"[道路列]"}},
};

// The stake points follow the sections of the mask, after the last one's
// empty line: a reader stops once the codes it has read add up to the mask,
// so older readers never reach them. Their code is outside the mask, which
// keeps its meaning (the sections a job writes), and they are written only
// for a job that has stake points, with the point section:
//   the title line, kStakeCode, the count label, the count, then every stake
//   point's own text form followed by an empty line.
inline constexpr WORD kStakeCode = 1024;
inline constexpr Texts kStakeTitle = {L"[Stake point array]", L"[放样点列]", L"[放樣點列]"};
inline constexpr Texts kStakeCount = {L"Stake points NO.:", L"放样点数:", L"放樣點數:"};
inline constexpr Texts kStakeFailed = {L"Import stake points failure", L"导入放样点失败", L"導入放樣點失敗"};

inline constexpr Texts kWarning = {L"Cannot modify this file!", L"请勿修改文件的内容!", L"請勿修改文件的內容!"};
inline constexpr Texts kVersion = {L"Inter version:", L"内部版本:", L"內部版本:"};
inline constexpr Texts kOption = {L"Option:", L"选项:", L"選項:"};
inline constexpr Texts kDescription = {L"Description:", L"描述:", L"描述:"};
inline constexpr Texts kOperator = {L"Operator:", L"操作员:", L"操作員:"};
inline constexpr Texts kNotes = {L"Notes:", L"注 释:", L"注 釋:"};

// Files of this version or newer come from newer software.
inline constexpr int kFirstNewerVersion = 3013;

inline constexpr Texts kCaption = {L"Prompt", L"提示", L"提示"};
inline constexpr Texts kTooNew = {L"Use the latest software,please", L"请用最新版本的软件导入",
                                  L"請用最新版本的軟体導入"};
inline constexpr Texts kTopoFailed = {L"Import topo point failure", L"导入地形点失败", L"導入地形點失敗"};
inline constexpr Texts kObsCtrlFailed = {L"Import observed control point failure", L"导入观测控制点失败",
                                         L"導入觀測控制點失敗"};
inline constexpr Texts kRapidFailed = {L"Import rapid point failure", L"导入快速点失败", L"導入快速點失敗"};
inline constexpr Texts kContFailed = {L"Import continuous point failure", L"导入连续点失败", L"導入連續點失敗"};
inline constexpr Texts kRoverFailed = {L"Import rover option failure", L"导入流动站选项失败", L"導入流動站選項失敗"};
inline constexpr Texts kBaseFailed = {L"Import base option failure", L"导入基准站选项失败", L"導入基準站選項失敗"};
inline constexpr Texts kAntennaFailed = {L"Import antenna failure", L"导入天线参数失败", L"導入天線參數失敗"};
inline constexpr Texts kDatumFailed = {L"Import coordinate system failure", L"导入坐标参数失败", L"導入坐標參數失敗"};
inline constexpr Texts kCalibrationFailed = {L"Import calibration point failure", L"导入校正点参数失败",
                                             L"導入校正點參數失敗"};
inline constexpr Texts kPointsFailed = {L"Import points failure", L"导入点参数失败", L"導入點參數失敗"};
inline constexpr Texts kLinesFailed = {L"Import lines failure", L"导入直线参数失败", L"導入直線參數失敗"};

// A text on one line: line ends inside it would split the frame's lines,
// so they are written as blanks.
CString strOneLine(const CString& text);

}  // namespace kvprj
