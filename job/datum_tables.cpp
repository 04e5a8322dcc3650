// The job document's coordinate systems in the job database: the classic-form
// system and the current new-form system, one row each (the rows themselves
// are written and read by the job database).
#include "kvrtk/job.h"
#include "kvrtk/support.h"

bool CRTKDoc::DataBase_Record_CurDatum() {
    DataBase_Write_CurDatum(m_Datum);
    return true;
}

bool CRTKDoc::DataBase_Record_OneNewDatum(CDatumNew* system) {
    if (!system) return false;
    DataBase_Insert_NewDatum(*system);
    return true;
}

bool CRTKDoc::DataBase_Record_NewDatum() {
    DataBase_Clear_NewDatum();
    if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
    return DataBase_Record_OneNewDatum(m_pCurDatumNew);
}

bool CRTKDoc::DataBase_Record_CurNewDatum() {
    return CJobTransaction::bRunOwn(L"DataBase_Record_CurNewDatum : %s", [this] {
        DataBase_Clear_NewDatum();
        if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
        DataBase_Record_OneNewDatum(m_pCurDatumNew);
    });
}

bool CRTKDoc::DataBase_Import_Datum_Cur_Table() {
    DataBase_Read_CurDatum(m_Datum);
    return true;
}

bool CRTKDoc::DataBase_Import_Datum_CurNewDatum() {
    if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
    DataBase_Read_NewDatum(*m_pCurDatumNew);
    return true;
}

bool CRTKDoc::DataBase_Import_Datum_New_Table() { return DataBase_Import_Datum_CurNewDatum(); }

bool CRTKDoc::bDbRecordDatums() { return DataBase_Record_CurDatum() && DataBase_Record_NewDatum(); }

bool CRTKDoc::bDbImportDatums() {
    // A job of this archive version keeps its coordinate system only in the
    // database: without the row every grid coordinate would come from a
    // made-up default system, so the database is refused instead.
    if (DataBase_Count_NewDatum() == 0)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "the job's coordinate system is missing (Table_Datum_New has no row)");
    return DataBase_Import_Datum_Cur_Table() && DataBase_Import_Datum_CurNewDatum();
}
