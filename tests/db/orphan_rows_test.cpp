// The check of point rows that belong to no point group, made by the
// commands that leave the rows in the database: it visits each distinct
// base number once, so an orphan below, between or above the groups' numbers,
// or stored as text or a real, must still be named.
#include <gtest/gtest.h>

#include <string>

#include "db/db_fixture.h"

namespace {

struct OrphanRows : kvtest::JobDbTest {};

TEST_F(OrphanRows, EveryDistinctBaseNumberIsChecked) {
    struct Case {
        const char* bases;   // base numbers of the base rows
        const char* points;  // base numbers of the point rows
        const char* named;   // the first orphan named, "" when there is none
    };
    const Case cases[] = {
        {"1", "1, 1, 1", ""},
        {"1, 2, 5", "5, 1, 2, 2", ""},
        {"1, 2", "", ""},
        {"1, 2", "0, 1", "base number 0"},
        {"1, 5", "1, 3, 5", "base number 3"},
        {"1, 2", "1, 2, 9", "base number 9"},
        {"1", "1, -7", "base number -7"},
        {"1", "1, 'x'", "base number x"},
        {"1", "1, 1.5", "base number 1.5"},
        {"1, 2", "1, NULL", ""},  // no number at all: not a group's row, and never counted as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bases) + " / " + c.points);
        std::string sql = "delete from Table_GpsPtArray_Base; delete from Table_GpsPtArray_Point_Array;\n";
        std::string list = std::string(c.bases) + ",";
        for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
            sql += "insert into Table_GpsPtArray_Base (Db_Base_BaseNum) values (" + list.substr(at, comma - at) + ");\n";
        list = std::string(c.points) + ",";
        if (*c.points)
            for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
                sql += "insert into Table_GpsPtArray_Point_Array (Db_GpsPt_BaseNum, Db_GpsPt_strName) values (" +
                       list.substr(at, comma - at) + ", 'P');\n";
        int status = 0;
        Sql(sql, &status);
        ASSERT_EQ(status, 0);
        std::string named;
        try {
            CJobDatabase::DataBase_Check_Rows();
        } catch (CppSQLite3Exception& e) {
            named = e.errorMessage();
        }
        if (*c.named)
            EXPECT_NE(named.find(c.named), std::string::npos) << named;
        else
            EXPECT_EQ(named, "");
    }
}

}  // namespace
