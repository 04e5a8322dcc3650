// CEgmModule: geoid undulations from a vertical grid file in the GTX layout
// (EGM96 is /usr/share/proj/egm96_15.gtx), bilinear interpolation.
// Grids are read once per process and shared between modules.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CEgmModule {
public:
    CEgmModule() = default;
    // A module destroyed while it is the installed geoid uninstalls itself,
    // so that no height is looked up in a freed grid afterwards.
    ~CEgmModule();
    CEgmModule(const CEgmModule&) = default;
    CEgmModule& operator=(const CEgmModule&) = default;
    CEgmModule(CEgmModule&&) = default;
    CEgmModule& operator=(CEgmModule&&) = default;

    // Loads a grid. A bare name is looked for in the program folder and then
    // in PROJ's own grid search path (its user folder, then PROJ_DATA when
    // set, else PROJ's data folder). FALSE (module left empty) when it cannot
    // be found or read.
    BOOL bLoad(const CString& file);
    void vUnload();
    BOOL bIsLoaded() const { return m_grid ? TRUE : FALSE; }
    const CString& strGetFile() const { return m_file; }

    // Undulation N (metres) at latitude B and longitude L (radians): orthometric
    // height = ellipsoidal height - N. FALSE when nothing is loaded, the input
    // is not finite or the grid has no value there.
    BOOL bGetUndulation(double B, double L, double& N) const;

    // Default grid file name (EGM96, 15 minutes).
    static CString strDefaultFile() { return CString(L"egm96_15.gtx"); }

    struct Grid;

private:
    std::shared_ptr<const Grid> m_grid;
    CString m_file;
};

KVRTK_API_END
