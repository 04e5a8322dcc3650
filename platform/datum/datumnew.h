// CDatumNew: the new-form coordinate system: any of the projection types 1..30
// (projections.h) on its own ellipsoid, with the shared transformation,
// adjustment, height-fitting and geoid settings.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/datumcommon.h"
#include "kvrtk/platform/datum/frame_shift.h"
#include "kvrtk/platform/datum/projections.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CStdioFileCe;

class CDatumNew : public CObject, public CDatumCommon {
    DECLARE_SERIAL(CDatumNew)
public:
    CDatumNew();  // Gauss-Krüger type 29, WGS-84, central meridian 0
    CDatumNew(const CDatumNew& o);
    CDatumNew& operator=(const CDatumNew& o);
    ~CDatumNew() override;  // uninstalls itself when it is the installed system

    int DatumType = 29;  // projection type

    // The receiver's frame and PROJ's operation from it to this system's
    // datum. Kept beside the system's rows in the job database; the archive
    // form and the coordinate-system tables do not carry it.
    CFrameShift Frame;
    // The grid's linear unit as the system states it: its name and metres
    // per unit. Grid values are kept in metres inside; the unit is the one
    // they are read and shown in. An empty name is the metre.
    CString strUnitName;
    double dUnitFactor = 1.0;
    // The height system that h is given in (heights above the geoid of
    // strEgmFile); empty: ellipsoidal heights, or a geoid chosen by hand.
    CString strVertName;

    // Projection object (owned); null for type 3 and unknown types.
    CDatumBase* pGetDatumBase() const { return m_pDatum; }
    // Takes ownership of the object (may be null), deletes the old one and
    // sets DatumType to the object's type (unless null).
    void vSetDatumBase(CDatumBase* datum);
    // Sets the type and creates its projection object anew (default
    // parameters); FALSE (nothing changed) for a type outside 1..30.
    BOOL bSetDatumType(int type);

    // Plane fit without scale change for the horizontal calibration.
    BOOL bWCMethod() const { return m_bWC; }
    BOOL vSetWCMethod(BOOL wc);  // returns the previous value

    // Projection of this system: geodetic (radians) <-> grid (x north, y
    // east), with the projection height; no adjustment or shift.
    BOOL bProject(double B, double L, double& x, double& y) const;
    BOOL bUnproject(double x, double y, double& B, double& L) const;

    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    BOOL bReadFile(CStdioFileCe& file);

private:
    CDatumBase* m_pDatum = nullptr;
    BOOL m_bWC = FALSE;
    mutable std::unique_ptr<CDatumBase> m_bng;  // parameters of type 3
};

KVRTK_API_END
