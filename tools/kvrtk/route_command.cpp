// kvrtk route: the power-line route of a job (its POWER and DAOHENG points,
// or a route point file), its piles with their mileage, the guidance for a
// position or a stream of NMEA fixes, and the two route exports.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/platform/comm/gpsd_source.h"
#include "kvrtk/platform/comm/nmea_reader.h"
#include "kvrtk/job.h"
#include "kvrtk/route.h"
#include "kvrtk/model/fix_point.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/file_checks.h"
#include "tools/kvrtk/fix_input.h"
#include "tools/kvrtk/job_access.h"
#include "tools/kvrtk/option_number.h"
#include "kvrtk/platform/win/win.h"

namespace kvtool {

namespace {

struct RouteArgs {
    // The text of each option; empty means not given, which is why an empty value is refused while
    // parsing.
    std::string job, from, org, siwei, at, nmea, gpsd, fixes, segment, png;
};

// No bounds on the coordinates. ReadOptionNumbers takes two or three of them.
const OptionRange kAt{"--at", "X,Y or X,Y,H (grid north, east, height) in metres"};
// At least one fix: 0 or a fraction is refused.
const OptionRange kFixes{"--fixes", "a whole number of fixes", 1, 1e12};

// A message of the route code in the command's words. The route code speaks
// to a controller's operator in Chinese; the command says the same in English.
std::string strRouteMessage(const CString& text) {
    const std::wstring& s = text.str();
    // Returns the UTF-8 text before the first occurrence of mark, or an empty string when mark is
    // absent.
    auto before = [&](const wchar_t* mark) {
        const size_t at = s.find(mark);
        return at == std::wstring::npos ? std::string() : CString(s.substr(0, at)).ToUtf8();
    };
    // Each known message is recognised by a fixed marker and rebuilt in English. The name or count
    // is taken from the text before the marker.
    if (s.find(L"点名重复") != std::wstring::npos) return "a second point named " + before(L"点名重复") + " is passed over";
    if (s.find(L"行格式有误已跳过") != std::wstring::npos) {
        // The line list lies between the two markers; open + 2 skips the two characters of the
        // opening marker.
        const size_t open = s.find(L"(第"), close = s.find(L"行)");
        const std::string lines = open != std::wstring::npos && close != std::wstring::npos && close > open
                                      ? CString(s.substr(open + 2, close - open - 2)).ToUtf8()
                                      : std::string();
        return before(L"行格式有误已跳过") + " line(s) are no route records and are passed over" +
               (lines.empty() ? std::string() : " (lines " + lines + ")");
    }
    // rfind at position 0 is a starts-with test. substr(4) skips the four-character prefix to
    // reach the pile name.
    if (s.rfind(L"当前桩名", 0) == 0 && s.find(L"有误") != std::wstring::npos) {
        const size_t end = s.find(L"有误");
        return "no pile named " + CString(s.substr(4, end - 4)).ToUtf8();
    }
    if (s.find(L"桩位少于两个") != std::wstring::npos) return "the route has fewer than two piles";
    // substr(2) skips the two-character prefix, leaving the path up to the second marker.
    if (s.rfind(L"文件", 0) == 0 && s.find(L"无法写入") != std::wstring::npos) {
        const std::string path = CString(s.substr(2, s.find(L"无法写入") - 2)).ToUtf8();
        const std::string why = WriteFailureReason(path, 0);
        return path + " cannot be written" + (why.empty() ? std::string() : " (" + why + ")");
    }
    // Any other message passes through unchanged, as UTF-8.
    return text.ToUtf8();
}

// Messages of the route code. Those of a step that succeeds are warnings,
// printed one line each once the step is over (Flush); a step that fails
// takes its last message into its one line of failure (Last), and the rest
// of its messages go with it.
struct MessageCollector {
    std::vector<std::string> pending;
    KvMessageSink old;
    // Replaces the message sink for the collector's lifetime and answers every message with IDOK.
    MessageCollector() {
        old = kvSetMessageSink([this](const CString& text, const CString&, UINT) {
            pending.push_back(strRouteMessage(text));
            return IDOK;
        });
    }
    ~MessageCollector() { kvSetMessageSink(old); }
    void Flush() {
        // stdout is flushed first, so the warnings follow the lines already printed.
        std::cout.flush();
        for (const std::string& m : pending) std::cerr << "kvrtk: route: " << m << "\n";
        pending.clear();
    }
    std::string Last() {
        // Keeps only the newest message; the other messages of the failed step are dropped.
        std::string last = pending.empty() ? std::string() : pending.back();
        pending.clear();
        return last;
    }
};

// Drops carriage returns and ends the text with a newline. An empty text stays empty.
std::string textLines(const CString& text) {
    std::string s = text.ToUtf8(), out;
    for (char c : s)
        if (c != '\r') out += c;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

// The guidance state of a position: not fixed (-1), on the segment between
// its piles (1, no message) or off it (0).
int nStateOf(const CDaoHengGraph& route, bool fixed) {
    if (!fixed) return -1;
    const XYHPT* b = route.pGetBackZhuang();
    const XYHPT* f = route.pGetForwardZhuang();
    const XYH* c = route.pGetCurPos();
    if (!b || !f || !c) return 0;
    // A segment of 0.005 or less is treated as no segment, which also keeps the division below
    // away from zero.
    const double length = std::hypot(f->x - b->x, f->y - b->y);
    if (length <= 0.005) return 0;
    // The distance of the position's projection along back to forward. With back (0,0), forward
    // (10,0) and position (4,3) it is 4, inside 0..10, so the state is 1. Position (12,1) gives 12
    // and state 0.
    const double along = ((c->x - b->x) * (f->x - b->x) + (c->y - b->y) * (f->y - b->y)) / length;
    return along >= 0 && along <= length ? 1 : 0;
}

// Guidance for one fix of the source, the n-th.
void vShowFix(CDaoHengGraph& route, const KvGpsFix& fix, long n) {
    // n counts every fix, including those without a position.
    std::cout << "fix " << n << " (" << strFixQualityName(fix.quality) << ")";
    if (!fix.bHasPosition()) {
        std::cout << ": no position\n";
        return;
    }
    const XYH grid = XYHFromFix(fix);
    route.SetCurPos(grid.x, grid.y, grid.h);
    // Only an RTK fixed solution counts as fixed; any other quality gives state -1.
    route.vSetState(nStateOf(route, fix.quality == FixQuality::kRtkFixed));
    std::string text = textLines(route.Guidance().strText);
    // The guidance is turned into one line: newlines become ';' and the last one is dropped.
    for (char& c : text)
        if (c == '\n') c = ';';
    if (!text.empty()) text.pop_back();
    std::cout << ": " << text << "\n";
}

int RunRoute(const Args& args) {
    const Command& cmd = CommandNamed("route");
    RouteArgs a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        std::string* target = nullptr;
        if (s == "--from") target = &a.from;
        else if (s == "--export-org") target = &a.org;
        else if (s == "--export-siwei") target = &a.siwei;
        else if (s == "--at") target = &a.at;
        else if (s == "--nmea") target = &a.nmea;
        else if (s == "--gpsd") target = &a.gpsd;
        else if (s == "--fixes") target = &a.fixes;
        else if (s == "--segment") target = &a.segment;
        else if (s == "--png") target = &a.png;
        if (target) {
            // A value option given twice, or given last with no value after it, is a usage error.
            if (i + 1 >= args.size() || !target->empty()) return Usage(cmd);
            *target = args[++i];
            if (target->empty()) return Usage(cmd);
        } else if (!s.empty() && s[0] != '-' && a.job.empty()) {
            a.job = s;
        } else {
            return Usage(cmd);
        }
    }
    // Each non-empty source adds 1, so at most one of --at, --nmea and --gpsd may be given.
    const int sources = !a.at.empty() + !a.nmea.empty() + !a.gpsd.empty();
    if (a.job.empty() || sources > 1) return Usage(cmd);
    long maxFixes = -1;  // every fix until the source ends
    if (!a.fixes.empty()) {
        long long n = 0;
        // The range is checked before the source, so --fixes 0 without a stream reports the range
        // (status 2) rather than usage.
        if (!ReadOptionWhole(a.fixes, kFixes, n)) return BadOption(kFixes);
        if (a.nmea.empty() && a.gpsd.empty()) return Usage(cmd);
        maxFixes = static_cast<long>(n);
    }
    std::string gpsdHost, gpsdPort;
    if (!a.gpsd.empty() && !CGpsdSource::bParseAddress(a.gpsd, gpsdHost, gpsdPort)) return Usage(cmd);
    std::vector<double> at;
    // --at 100,200 gives two values and a height of 0 below; a fourth number is refused.
    if (!a.at.empty() && !ReadOptionNumbers(a.at, kAt, 2, 3, at)) return BadOption(kAt);
    std::string back, forward;
    if (!a.segment.empty()) {
        const size_t comma = a.segment.find(',');
        // Both pile names must be non-empty: ",P2" and "P1," are usage errors. A second comma
        // stays inside the forward name.
        if (comma == std::string::npos || comma == 0 || comma + 1 == a.segment.size()) return Usage(cmd);
        back = a.segment.substr(0, comma);
        forward = a.segment.substr(comma + 1);
    }

    std::string error;
    // The route file is checked before the job is opened, so an unreadable file fails first.
    if (!a.from.empty() && !CheckReadableFile(a.from, error)) return Fail(error);
    auto doc = OpenJob(a.job, error);
    if (!doc) return Fail(error);
    // Installed before the route is built, so messages from reading the points are collected.
    MessageCollector messages;
    CDaoHengGraph route(doc.get());
    if (!a.from.empty()) {
        route.vReadDHPTArray(CString::FromUtf8(a.from), 0);
        if (!route.bLastReadOk()) return Fail("cannot read the route file " + a.from);
    } else {
        route.vReadDHPTArray(doc->m_pGPSPoints);
    }
    // Warnings from reading come out before the pile listing.
    messages.Flush();

    std::cout << "route points: " << route.GetDHPtArray().size() << "\n";
    std::cout << "piles: " << route.GetZhuangArray().size() << "\n";
    for (const XYHPT& p : route.GetZhuangArray()) {
        char line[64];
        // Prints each pile's mileage, found from its name, with three decimals after a tab.
        std::snprintf(line, sizeof line, "\t%.3f\n", route.fCalCurMileageBase(p.strName));
        std::cout << p.strName.ToUtf8() << line;
    }

    if (!back.empty()) {
        if (!route.bSetZhuang(CString::FromUtf8(back), CString::FromUtf8(forward))) {
            // The route code's own message is discarded in favour of the command's message.
            messages.Last();
            return Fail("no pile segment " + back + " -> " + forward);
        }
    } else {
        route.vGetZhuang();
    }

    // The segment line is printed only when a position source is given.
    if (sources) {
        const XYHPT* b = route.pGetBackZhuang();
        const XYHPT* f = route.pGetForwardZhuang();
        if (b && f) std::cout << "segment: " << b->strName.ToUtf8() << " -> " << f->strName.ToUtf8() << "\n";
    }
    if (!at.empty()) {
        route.SetCurPos(at[0], at[1], at.size() > 2 ? at[2] : 0.0);
        // A position from --at is always treated as fixed.
        route.vSetState(nStateOf(route, true));
        std::cout << textLines(route.Guidance().strText);
    }
    if (!a.nmea.empty() || !a.gpsd.empty()) {
        // The same fix source as every command that reads a receiver.
        FixInput input;
        input.nmeaPath = a.nmea;
        input.gpsd = !a.gpsd.empty();
        input.gpsdAddress = a.gpsd;
        input.maxFixes = maxFixes;
        long n = 0;
        std::string summary;
        // Each fix goes to vShowFix, numbered from 1. The summary is printed even when reading
        // fails, before the failure line.
        const int status = ReadFixes(input, [&](const KvGpsFix& fix) { vShowFix(route, fix, ++n); }, error, summary);
        std::cout.flush();
        if (!summary.empty()) std::fprintf(stderr, "kvrtk: %s\n", summary.c_str());
        if (status != 0) return Fail(error);
    }
    messages.Flush();
    // The picture is drawn at 320 x 480, showing the last position set above.
    if (!a.png.empty()) {
        // The route window at the size of a controller's screen, with the last position.
        if (!route.Create(nullptr, CRect(0, 0, 320, 480)) || !route.SaveAsPng(a.png))
            return Fail("cannot write the picture " + a.png);
        std::cout << "picture: " << a.png << "\n";
    }
    if (!a.org.empty()) {
        route.vExport(CString::FromUtf8(a.org), 1);
        // The failure line carries the last message of the export; earlier messages are dropped.
        if (!route.bLastExportOk()) return Fail("DaoHeng export failed: " + messages.Last());
        messages.Flush();
        std::cout << "DaoHeng export: " << a.org << "\n";
    }
    if (!a.siwei.empty()) {
        route.vExportSiWei(CString::FromUtf8(a.siwei));
        if (!route.bLastExportOk()) return Fail("SiWei export failed: " + messages.Last());
        messages.Flush();
        std::cout << "SiWei export: " << a.siwei << "\n";
    }
    // Prints any messages collected by the steps after the last flush.
    messages.Flush();
    return 0;
}

const CommandRegistration reg({"route",
                               "kvrtk route JOB.rpb [--from FILE] [--segment BACK,FORWARD] [--export-org OUT] "
                               "[--export-siwei OUT] [--at X,Y[,H] | --nmea FILE | --gpsd HOST[:PORT]] [--fixes N] [--png OUT]",
                               "Lists the piles of the job's power-line route (points coded POWER or DAOHENG, or\n"
                               "the route point file given with --from) with their mileage; with --at, --nmea or\n"
                               "--gpsd (a running gpsd) shows the guidance, for every fix or the first N fixes,\n"
                               "against the pile segment (the last two piles unless --segment\n"
                               "names one); writes the DaoHeng export (.org, .txt) and the SiWei export (.dat,\n"
                               ".med) beside the paths given; --png draws the route window (320 x 480).",
                               RunRoute, 300});

}  // namespace

}  // namespace kvtool
