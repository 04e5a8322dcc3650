// A whole query result held in memory as texts.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "kvrtk/sqlite.h"

// An empty table throws from every accessor until a result is moved in.
CppSQLite3ResultTable::CppSQLite3ResultTable() : m_nCols(0), m_nRows(0), m_nCurrentRow(0), m_paszResults(nullptr) {}

// Takes ownership of an array from sqlite3_get_table. The array holds the cols column names first,
// then rows times cols values, each a text or null for SQL NULL. The current row starts at 0.
CppSQLite3ResultTable::CppSQLite3ResultTable(char** results, int rows, int cols)
    : m_nCols(cols), m_nRows(rows), m_nCurrentRow(0), m_paszResults(results) {}

// The source keeps its counts but loses the array, so its accessors throw "Null Results pointer".
CppSQLite3ResultTable::CppSQLite3ResultTable(CppSQLite3ResultTable&& other) noexcept
    : m_nCols(other.m_nCols),
      m_nRows(other.m_nRows),
      m_nCurrentRow(other.m_nCurrentRow),
      m_paszResults(std::exchange(other.m_paszResults, nullptr)) {}

CppSQLite3ResultTable& CppSQLite3ResultTable::operator=(CppSQLite3ResultTable&& other) {
    if (this == &other) return *this;
    release();
    m_nCols = other.m_nCols;
    m_nRows = other.m_nRows;
    m_nCurrentRow = other.m_nCurrentRow;
    m_paszResults = std::exchange(other.m_paszResults, nullptr);
    return *this;
}

CppSQLite3ResultTable::~CppSQLite3ResultTable() { release(); }

void CppSQLite3ResultTable::checkResults() const {
    if (m_paszResults == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Results pointer");
}

int CppSQLite3ResultTable::fieldCount() const {
    checkResults();
    return m_nCols;
}

int CppSQLite3ResultTable::rowCount() const {
    checkResults();
    return m_nRows;
}

const char* CppSQLite3ResultTable::fieldText(int index) const {
    checkResults();
    if (index < 0 || index > m_nCols - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    // A table without rows has no current values.
    if (m_nRows == 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
    // Skips the name row. With 3 columns, row 1 and index 2 read entry 1*3 + 3 + 2 = 8.
    return m_paszResults[(m_nCurrentRow * m_nCols) + m_nCols + index];
}

// Searches only the name row, exactly and case-sensitively, and the first match wins.
int CppSQLite3ResultTable::columnOf(const char* name) const {
    checkResults();
    if (name != nullptr) {
        for (int i = 0; i < m_nCols; ++i) {
            if (m_paszResults[i] != nullptr && std::strcmp(name, m_paszResults[i]) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3ResultTable::fieldText(const char* name) const { return fieldText(columnOf(name)); }

int CppSQLite3ResultTable::intField(int index, int nullValue) const {
    const char* text = fieldText(index);
    // NULL gives nullValue, while a text that is not a number gives 0 from atoi.
    return text ? std::atoi(text) : nullValue;
}

int CppSQLite3ResultTable::intField(const char* name, int nullValue) const { return intField(columnOf(name), nullValue); }

double CppSQLite3ResultTable::floatField(int index, double nullValue) const {
    const char* text = fieldText(index);
    // atof likewise gives 0.0 for a text that is not a number.
    return text ? std::atof(text) : nullValue;
}

double CppSQLite3ResultTable::floatField(const char* name, double nullValue) const {
    return floatField(columnOf(name), nullValue);
}

const char* CppSQLite3ResultTable::stringField(int index, const char* nullValue) const {
    const char* text = fieldText(index);
    return text ? text : nullValue;
}

const char* CppSQLite3ResultTable::stringField(const char* name, const char* nullValue) const {
    return stringField(columnOf(name), nullValue);
}

bool CppSQLite3ResultTable::nullField(int index) const { return fieldText(index) == nullptr; }

bool CppSQLite3ResultTable::nullField(const char* name) const { return nullField(columnOf(name)); }

const char* CppSQLite3ResultTable::fieldName(int index) const {
    checkResults();
    if (index < 0 || index > m_nCols - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    return m_paszResults[index];
}

// With zero rows every row is out of range, so this always throws.
void CppSQLite3ResultTable::setRow(int row) {
    checkResults();
    if (row < 0 || row > m_nRows - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
    m_nCurrentRow = row;
}

void CppSQLite3ResultTable::release() {
    if (m_paszResults == nullptr) return;
    // The array must have come from sqlite3_get_table, since it is freed with that function's own
    // release call.
    sqlite3_free_table(m_paszResults);
    m_paszResults = nullptr;
}
