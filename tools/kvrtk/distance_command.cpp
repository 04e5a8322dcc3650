// kvrtk distance: point-to-point or point-to-line distance of the distance screen.
#include <cstdio>
#include <string>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/model/points.h"
#include "kvrtk/views/com_dist_graph.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

// Declared ahead so that kDistance, defined next, can name it as the command's runner.
int RunDistance(const Args& args);

// Every usage error in RunDistance prints this command's synopsis through Usage(kDistance).
const Command kDistance{"distance", "kvrtk distance JOB.rpb NAME (NAME | LINE | --line LINE)",
                        "Prints the horizontal distance between two points of the job, or from a point to a line\n"
                        "of its line library (the perpendicular distance to the infinite line, with the foot in\n"
                        "the Chinese texts). The second name is a point when the job has one of that name, else\n"
                        "a line; --line names a line whatever points there are.",
                        RunDistance, 340};

// Reads three positional names in order (job, first point, second name), then has a CComDistGraph
// compute the distance and prints the text the graph gives back.
int RunDistance(const Args& args) {
    std::string pointName, secondName;
    bool forceLine = false;
    std::string job;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--line") {
            // --line may appear once and must come before any second positional name: "JOB P
            // --line L" and "--line L JOB P" are accepted, but "JOB P L --line M" is refused
            // because secondName already holds L.
            if (forceLine || i + 1 >= args.size() || !secondName.empty()) return Usage(kDistance);
            forceLine = true;
            // The pre-increment consumes the line name, so the loop resumes after it.
            secondName = args[++i];
        } else if (a.empty() || a[0] == '-') {
            // Any other dash argument is refused, and so is an empty argument and a lone "-".
            return Usage(kDistance);
        } else if (job.empty()) {
            job = a;
        } else if (pointName.empty()) {
            pointName = a;
        } else if (secondName.empty()) {
            secondName = a;
        } else {
            return Usage(kDistance);
        }
    }
    // All three names are required, whichever way the second one was given.
    if (job.empty() || pointName.empty() || secondName.empty()) return Usage(kDistance);
    std::string error;
    std::unique_ptr<CRTKDoc> doc = OpenJob(job, error);
    if (!doc) return Fail(error);
    // The points container is checked here because the point lookups below dereference it.
    if (!doc->m_pGPSPoints) return Fail("the job has no points");

    CComDistGraph graph;
    XYH first;
    // The first name must be a point that yields a grid position; a line of that name is never
    // tried.
    if (!doc->m_pGPSPoints->bXYHGet(first, CString::FromUtf8(pointName), CString()))
        return Fail("no point named " + pointName);
    XYH second;
    const CString secondW = CString::FromUtf8(secondName);
    // A point with the second name wins over a line of the same name, unless --line was given.
    if (!forceLine && doc->m_pGPSPoints->bXYHGet(second, secondW, CString())) {
        // Mode 0 measures between the two stored positions.
        graph.m_nMode = 0;
        graph.m_arrPts = {first, second};
    } else {
        // A job without a line library is handled as having no such line.
        CLineArray* line = doc->m_pLines ? doc->m_pLines->pGetLine(secondW) : nullptr;
        if (!line) return Fail("no point or line named " + secondName);
        // Mode 1 takes a single point plus the line pointer, which stays owned by the job's line
        // library.
        graph.m_nMode = 1;
        graph.m_arrPts = {first};
        graph.m_pLine = line;
    }
    graph.vComDist();
    const std::string text = graph.strComDist().ToUtf8();
    // An empty text from the graph is reported as a degenerate line whose two ends coincide.
    if (text.empty()) return Fail("the line " + secondName + " has no direction: its ends coincide");
    std::string out;
    // Carriage returns are dropped so the output has plain newlines: "d\r\n" prints as "d\n".
    for (char c : text)
        if (c != '\r') out += c;
    std::fputs(out.c_str(), stdout);
    return 0;
}

// A file-scope registration that adds the command to the tool's command table when the program
// starts.
const CommandRegistration reg(kDistance);

}  // namespace

}  // namespace kvtool
