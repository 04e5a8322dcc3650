// The job database as the row store of the data model: the point groups,
// the point library and the stake library write their rows through it.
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

    bool bRemovePoint(int groupIndex, CPointArray& point, int rowsInGroup) override {
        if (rowsInGroup < 0) return CPointTables::Db_RemoveOnePoint(groupIndex, &point);
        return CPointTables::Db_RemoveOnePoint(groupIndex, &point, rowsInGroup);
    }
    bool bPointNameExists(const CString& name) override { return CPointTables::Db_bExistPoint(name); }
    int nGroupCount() override { return CPointTables::Db_GetBaseCount(); }
    bool bAddGroup(int groupIndex, CGPSPointArray& group) override {
        return CPointTables::Db_AddOneBasePt(groupIndex, &group);
    }
    int nRecycledCount() override { return CPointTables::Db_GetRecyclePt_Count(); }
    int nNewestRecycleIndex() override { return CPointTables::Db_GetRecycleIndex(); }
    int nRecycledBaseNumber(int recycleIndex) override { return CPointTables::Db_GetPtsRecycle_BaseNum(recycleIndex); }
    bool bDeleteRecycled(int recycleIndex) override { return CPointTables::Db_RecyclePt_Delete(recycleIndex); }
    bool bRestoreRecycled(int recycleIndex, int baseNumber, CPointArray& point) override {
        return CPointTables::Db_RecyclePt_To_GpsAry(recycleIndex, baseNumber, &point);
    }
    bool bClearRecycled() override { return CPointTables::Db_RecyclePt_Clear(); }

    bool bAddStakePoint(CPointArray& point, int stakeCount) override {
        return CPointTables::DB_StPt_AddOnePt(&point, stakeCount);
    }
    bool bReplaceStakePoint(CPointArray& newPoint, CPointArray& oldPoint, int stakeCount) override {
        return CPointTables::DB_StPt_ReplacePt(&newPoint, &oldPoint, stakeCount);
    }
    bool bRemoveStakePoint(const CString& name) override { return CPointTables::Db_RemoveOneStakePt_Name(name); }
    int nRunStatement(const char* sql) override { return CPointTables::RunexecDML(sql); }
    std::unique_ptr<IPointRowBatch> BeginBatch() override { return kvBeginJobDbBatch(); }
};

}  // namespace

IPointRowStore* kvInstallJobDbRowStore(bool install) {
    static CJobDbRowStore s_store;
    return kvSetPointRowStore(install ? &s_store : nullptr);
}
