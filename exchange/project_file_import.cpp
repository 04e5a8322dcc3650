// Reading of the project file into the open job (the frame is described in
// project_file_labels.h). Sections are read by their codes, in the order the
// file holds them, until the codes read add up to the mask; the end of the
// file or a code line without a number ends the import with FALSE.
//
// The import is one change of the job, all or nothing. Every section is read
// into copies first (the option records, the receiver settings, the antenna,
// the coordinate systems, the calibration pairs, the lines, the point groups
// and the job's texts), and the job changes only once the whole file has
// been read: the coordinate systems and the points go into the job
// database in one transaction, and only when that has succeeded do the
// copies take the place of the job's own records. A section that cannot be
// read stops the import with its message and leaves the job, in memory and
// in the database, as it was; so does a database that refuses a row (a job
// on read-only media, a locked database). A caller that holds its own bulk
// transaction (the kvrtk command keeps it open until the archive has been
// replaced) sees the rows joined to it, and rolls it back on FALSE.
#include <memory>
#include <optional>
#include <vector>

#include "kvrtk/platform/base/stdiofilece.h"
#include "exchange/project_file_labels.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/support.h"
#include "kvrtk/geometry/point_check.h"
#include "kvrtk/stakeout/stake_points.h"

namespace {

BOOL Fail(const kvprj::Texts& message) {
    MessageBox(nullptr, kvprj::Pick(message), kvprj::Pick(kvprj::kCaption), MB_OK | MB_ICONERROR);
    return FALSE;
}

bool SkipLine(CStdioFileCe& file) {
    CString line;
    return file.ReadString(line) != FALSE;
}

bool ReadLine(CStdioFileCe& file, CString& value) { return file.ReadString(value) != FALSE; }

}  // namespace

namespace {

// A record of the job copied through its archive form (the records that
// have no copy of their own). Loading what was just stored cannot fail short.
template <class T>
void vCopyThroughArchive(T& from, T& to) {
    CMemFile buffer;
    {
        CArchive ar(&buffer, CArchive::store);
        from.Serialize(ar);
        ar.Close();
    }
    CMemFile image(buffer.Detach());
    CArchive ar(&image, CArchive::load);
    to.Serialize(ar);
}

// What the file brings, read section by section before the job changes.
// Each part is copied from the job the first time its section appears, so
// that a section read twice, or read into what the job already holds (lines
// and calibration pairs add to it), reads as it would into the job itself.
struct ProjectRead {
    bool job = false;
    CString description, op, notes;
    std::optional<CTopoOption> topo;
    std::optional<CObsCtrlOption> obsCtrl;
    std::optional<CRapidOption> rapid;
    std::optional<CContOption> cont;
    std::optional<CRoverConfig> rover;
    std::optional<CBaseConfig> base;
    std::optional<CAntType> antenna;
    std::optional<CDatum> classic;
    std::optional<CDatumNew> current;
    bool hasCurrent = false;  // the file's new-form system was readable
    std::unique_ptr<CPointCheck> calibration;
    std::unique_ptr<CLines> lines;
    std::vector<std::unique_ptr<CGPSPointArray>> groups;
    std::vector<CPointArray> stakes;
};

// Reads the sections of an opened project file into `read`; FALSE (with the
// failing section's message where it has one) when the file cannot be read.
BOOL bReadSections(CRTKDoc& doc, CStdioFileCe& file, WORD mask, ProjectRead& read) {
    WORD sum = 0;
    while (sum != mask) {
        if (!SkipLine(file)) return FALSE;  // the end of the file before the mask was met
        int ok = 0;
        const int code = file.ReadInt(&ok);
        if (!ok) return FALSE;
        sum = static_cast<WORD>(sum + static_cast<unsigned>(code));  // 16-bit sum, as the mask
        switch (code) {
            case kvprj::kJob: {
                CString description, op, notes;
                if (!SkipLine(file) || !ReadLine(file, description) || !SkipLine(file) || !ReadLine(file, op) ||
                    !SkipLine(file) || !ReadLine(file, notes))
                    return FALSE;
                read.job = true;
                read.description = description;
                read.op = op;
                read.notes = notes;
                SkipLine(file);
                continue;
            }
            case kvprj::kMeasureOptions:
                if (!read.topo) read.topo = *doc.m_pTopoOption;
                if (!read.obsCtrl) read.obsCtrl = *doc.m_pObsCtrlOption;
                if (!read.rapid) read.rapid = *doc.m_pRapidOption;
                if (!read.cont) read.cont = *doc.m_pContOption;
                if (!read.topo->bReadFile(file)) return Fail(kvprj::kTopoFailed);
                if (!read.obsCtrl->bReadFile(file)) return Fail(kvprj::kObsCtrlFailed);
                if (!read.rapid->bReadFile(file)) return Fail(kvprj::kRapidFailed);
                if (!read.cont->bReadFile(file)) return Fail(kvprj::kContFailed);
                break;
            case kvprj::kRover:
                if (!read.rover) read.rover = *doc.m_pRoverConfig;
                if (!read.rover->bReadFile(file)) return Fail(kvprj::kRoverFailed);
                break;
            case kvprj::kBase:
                if (!read.base) read.base = *doc.m_pBaseConfig;
                if (!read.base->bReadFile(file)) return Fail(kvprj::kBaseFailed);
                break;
            case kvprj::kAntenna: {
                CAntType antenna = read.antenna ? *read.antenna : g_Antenna;
                if (!antenna.bReadFile(file)) return Fail(kvprj::kAntennaFailed);
                read.antenna = antenna;
                break;
            }
            case kvprj::kDatum: {
                CDatum classic = read.classic ? *read.classic : doc.m_Datum;
                if (!classic.bReadFile(file)) return Fail(kvprj::kDatumFailed);
                read.classic = classic;
                // The new-form system follows; a file without a readable one
                // keeps the job's current new-form system.
                CDatumNew current = read.current ? *read.current
                                                 : (doc.m_pCurDatumNew ? *doc.m_pCurDatumNew : CDatumNew());
                if (current.bReadFile(file)) {
                    read.current = current;
                    read.hasCurrent = true;
                }
                break;
            }
            case kvprj::kCalibration:
                if (!read.calibration) {
                    read.calibration = std::make_unique<CPointCheck>();
                    vCopyThroughArchive(*doc.m_pPointCheck, *read.calibration);
                }
                if (!read.calibration->bReadFile(file)) return Fail(kvprj::kCalibrationFailed);
                break;
            case kvprj::kPoints: {
                std::vector<std::unique_ptr<CGPSPointArray>> groups;
                if (!CGPSPoints::bReadGroups(file, groups)) return Fail(kvprj::kPointsFailed);
                for (auto& group : groups) read.groups.push_back(std::move(group));
                break;
            }
            case kvprj::kLines:
                if (!read.lines) {
                    read.lines = std::make_unique<CLines>();
                    vCopyThroughArchive(*doc.m_pLines, *read.lines);
                }
                if (!read.lines->bReadFile(file)) return Fail(kvprj::kLinesFailed);
                break;
            case kvprj::kRoad:
                break;  // no content; its empty line follows
            default:
                continue;  // a section this reader does not know: nothing is read
        }
        SkipLine(file);
    }
    return TRUE;
}

// The stake points after the frame, when the file has them (see
// project_file_labels.h): an end of file or another line where their title
// and code would be means the file has none.
BOOL bReadStakes(CStdioFileCe& file, ProjectRead& read) {
    if (!SkipLine(file)) return TRUE;
    int ok = 0;
    const int code = file.ReadInt(&ok);
    if (!ok || code != kvprj::kStakeCode) return TRUE;
    const int count = SkipLine(file) ? file.ReadInt(&ok) : 0;
    if (!ok || count < 0) return Fail(kvprj::kStakeFailed);
    for (int i = 0; i < count; ++i) {
        CPointArray point;
        if (!point.bReadFile(file)) return Fail(kvprj::kStakeFailed);
        read.stakes.push_back(point);
        SkipLine(file);
    }
    return TRUE;
}

// Adds the stake points that were read to the job's stake library; a point
// of a name the library holds replaces it. `undo` takes the library back.
struct StakeUndo {
    std::vector<CString> added;
    std::vector<std::pair<CPointArray*, CPointArray>> replaced;
    void vRun(CStakePoints& stakes) {
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) it->first->vReplace(it->second);
        // The rows went with the rolled-back transaction; the records go here.
        for (auto it = added.rbegin(); it != added.rend(); ++it) stakes.nRemoveOneStakePt(*it);
    }
};

bool bAddStakes(CStakePoints& stakes, std::vector<CPointArray>& read, StakeUndo& undo) {
    for (CPointArray& point : read) {
        if (CPointArray* existing = stakes.pGetStakePt(point.m_strName)) {
            undo.replaced.emplace_back(existing, *existing);
            stakes.bAddOneStakePt(&point);
        } else {
            if (!stakes.bAddOneStakePt(&point)) return false;
            undo.added.push_back(point.m_strName);
        }
        if (!CJobTransaction(CJobTransaction::eBulk).bStillOpen()) return false;
    }
    return true;
}

// The job takes what was read: first the rows (coordinate systems and
// points, one transaction), then, once they are in, the records in memory.
// FALSE, with the job as it was, when the database refuses.
BOOL bApplyProjectRead(CRTKDoc& doc, int version, WORD mask, ProjectRead& read) {
    // The file's systems are installed while its points are added, as the
    // file's order (systems before points) has them; they go back on failure.
    const CDatum oldClassic = doc.m_Datum;
    const CDatumNew oldCurrent = doc.m_pCurDatumNew ? *doc.m_pCurDatumNew : CDatumNew();
    bool systemsChanged = false;
    auto installSystems = [&doc, &read, &systemsChanged]() -> bool {
        if (!read.classic) return true;
        systemsChanged = true;
        doc.m_Datum = *read.classic;
        const CDatumNew current =
            read.current ? *read.current : (doc.m_pCurDatumNew ? *doc.m_pCurDatumNew : CDatumNew());
        doc.vSetCurNewDatum(current);
        // Both systems go to the job database, so that the job opens again
        // with the systems it was given.
        try {
            return doc.DataBase_Record_CurDatum() && doc.DataBase_Record_CurNewDatum();
        } catch (const CppSQLite3Exception& e) {
            Logger::Log(1, L"bImportPrjFile : %hs", e.errorMessage());
            return false;
        }
    };
    bool systemsFailed = false, stakesFailed = false;
    StakeUndo stakeUndo;
    // A file without systems and points writes no row at all.
    const bool rows = read.classic || !read.groups.empty() || !read.stakes.empty();
    const BOOL added = !rows || doc.m_pGPSPoints->bAddGroups(read.groups, [&] {
        systemsFailed = !installSystems();
        if (systemsFailed) return false;
        stakesFailed = !read.stakes.empty() && !bAddStakes(*doc.m_pStakePoints, read.stakes, stakeUndo);
        return !stakesFailed;
    });
    if (!added) {
        stakeUndo.vRun(*doc.m_pStakePoints);
        if (systemsChanged) {
            doc.m_Datum = oldClassic;
            doc.vSetCurNewDatum(oldCurrent);
        }
        // A system the database refused has no message of its own.
        return systemsFailed ? FALSE : Fail(stakesFailed ? kvprj::kStakeFailed : kvprj::kPointsFailed);
    }

    doc.m_nArchiveVersion = version;
    doc.m_wSectionMask = mask;
    if (read.job) {
        doc.m_strDescription = read.description;
        doc.m_strOperator = read.op;
        doc.m_strNotes = read.notes;
    }
    if (read.topo) *doc.m_pTopoOption = *read.topo;
    if (read.obsCtrl) *doc.m_pObsCtrlOption = *read.obsCtrl;
    if (read.rapid) *doc.m_pRapidOption = *read.rapid;
    if (read.cont) *doc.m_pContOption = *read.cont;
    if (read.rover) *doc.m_pRoverConfig = *read.rover;
    if (read.base) *doc.m_pBaseConfig = *read.base;
    if (read.antenna) g_Antenna = *read.antenna;
    if (read.calibration) {
        doc.m_pPointCheck->vRemoveAllPointPair();
        vCopyThroughArchive(*read.calibration, *doc.m_pPointCheck);
    }
    if (read.lines) vCopyThroughArchive(*read.lines, *doc.m_pLines);
    return TRUE;
}

}  // namespace

BOOL CRTKDoc::bImportPrjFile(const CString& path) {
    // A failure of memory or of the database is a failed import like any
    // other: nothing leaves this function as an exception.
    try {
        CStdioFileCe file;
        if (!file.Open(path.GetString(), "rt")) return FALSE;

        for (int i = 0; i < 4; ++i)
            if (!SkipLine(file)) return FALSE;
        int ok = 0;
        const int version = file.ReadInt(&ok);
        if (!ok) return FALSE;
        if (version >= kvprj::kFirstNewerVersion) {
            MessageBox(nullptr, kvprj::Pick(kvprj::kTooNew), kvprj::Pick(kvprj::kCaption), MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        CString option;
        if (!ReadLine(file, option) || option.Trim() != CString(kvprj::Pick(kvprj::kOption))) return FALSE;
        const int mask = file.ReadInt(&ok);
        if (!ok) return FALSE;

        ProjectRead read;
        if (!bReadSections(*this, file, static_cast<WORD>(mask), read)) return FALSE;
        if (!bReadStakes(file, read)) return FALSE;
        file.Close();
        return bApplyProjectRead(*this, version, static_cast<WORD>(mask), read);
    } catch (const CppSQLite3Exception& e) {
        Logger::Log(1, L"bImportPrjFile : %hs", e.errorMessage());
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    } catch (const std::bad_alloc&) {
    }
    return FALSE;
}
