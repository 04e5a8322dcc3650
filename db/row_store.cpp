// The job database as the row store of the data model.
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"

namespace {

class CJobDbRowStore : public IPointRowStore {
public:
    bool bAddPoint(int groupIndex, CPointArray& point) override {
        return CPointTables::DB_Gps_AddOnePt(groupIndex, &point);
    }
    bool bReplacePoint(int groupIndex, CPointArray& newPoint, CPointArray& oldPoint) override {
        return CPointTables::DB_Gps_ReplacePt(groupIndex, &newPoint, &oldPoint);
    }
    bool bUpdateShift(int groupIndex, const CRefPt& refPt) override {
        return CPointTables::Db_ComShiftPar(groupIndex, refPt);
    }
};

}  // namespace

IPointRowStore* kvInstallJobDbRowStore(bool install) {
    static CJobDbRowStore s_store;
    return kvSetPointRowStore(install ? &s_store : nullptr);
}
