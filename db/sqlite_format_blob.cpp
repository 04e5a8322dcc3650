// Formatted SQL text and the zero-free text coding of binary data.
#include <sqlite3.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kvrtk/sqlite.h"

CppSQLite3FormatBuffer::CppSQLite3FormatBuffer() : m_pBuf(nullptr) {}

CppSQLite3FormatBuffer::~CppSQLite3FormatBuffer() { clear(); }

void CppSQLite3FormatBuffer::clear() {
    if (m_pBuf == nullptr) return;
    sqlite3_free(m_pBuf);
    m_pBuf = nullptr;
}

// Each call frees the previous result first, so the returned text lives only until the next
// format, clear or destruction. The format goes through SQLite's printf, which also takes its %q
// and %Q quoting conversions.
const char* CppSQLite3FormatBuffer::format(const char* fmt, ...) {
    clear();
    va_list args;
    va_start(args, fmt);
    m_pBuf = sqlite3_vmprintf(fmt, args);
    va_end(args);
    return m_pBuf;
}

// The one buffer holds either binary data (m_bEncoded false, m_nBinaryLen bytes) or its encoded
// text (m_bEncoded true, m_nEncodedLen bytes plus terminator). encoded() and decoded() switch
// between the two states.
CppSQLite3BlobCodec::CppSQLite3BlobCodec()
    : m_pBuf(nullptr), m_nBinaryLen(0), m_nBufferLen(0), m_nEncodedLen(0), m_bEncoded(false) {}

CppSQLite3BlobCodec::~CppSQLite3BlobCodec() { clear(); }

void CppSQLite3BlobCodec::clear() {
    std::free(m_pBuf);
    m_pBuf = nullptr;
    m_nBinaryLen = 0;
    m_nBufferLen = 0;
    m_nEncodedLen = 0;
    m_bEncoded = false;
}

void CppSQLite3BlobCodec::allocate(int length) {
    clear();
    // Room for the worst case of the coding: the offset byte, every byte plus
    // at most one escape per 254 bytes, and the terminator.
    m_nBinaryLen = length;
    // For 254 bytes this gives 3 + 257 = 260 bytes, and calloc leaves the slack zero-filled.
    m_nBufferLen = 3 + (257 * length) / 254;
    m_pBuf = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(m_nBufferLen), 1));
    if (m_pBuf == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    m_bEncoded = false;
}

void CppSQLite3BlobCodec::setBinary(const unsigned char* data, int length) {
    // A negative length is taken as empty.
    if (length < 0) length = 0;
    allocate(length);
    if (length > 0) std::memcpy(m_pBuf, data, static_cast<size_t>(length));
}

void CppSQLite3BlobCodec::setEncoded(const unsigned char* text) {
    clear();
    // The text is measured with strlen, so it must be zero-terminated. The coding never puts a
    // zero byte inside it.
    const size_t n = std::strlen(reinterpret_cast<const char*>(text));
    m_nEncodedLen = static_cast<int>(n);
    m_nBufferLen = m_nEncodedLen + 1;
    m_pBuf = static_cast<unsigned char*>(std::malloc(n + 1));
    if (m_pBuf == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    std::memcpy(m_pBuf, text, n + 1);
    m_bEncoded = true;
}

const unsigned char* CppSQLite3BlobCodec::encoded() {
    if (m_bEncoded) return m_pBuf;
    const int n = m_nBinaryLen;
    // An empty codec is given a buffer first, so that the sizes used below are set.
    if (m_pBuf == nullptr) allocate(0);
    unsigned char* out = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(m_nBufferLen) + 2, 1));
    if (out == nullptr) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
    int len = 0;
    if (n <= 0) {
        // Empty data encodes as the single byte 'x'. decoded() turns that back into zero bytes,
        // because nothing follows the offset byte.
        out[len++] = 'x';
    } else {
        // The offset e that makes the fewest bytes need an escape: those that
        // become 0, 1 or the quote (39) after subtracting e.
        int count[256] = {};
        for (int i = 0; i < n; ++i) ++count[m_pBuf[i]];
        int best = 1;
        // The sum starts above any reachable value, so the first allowed offset is always taken.
        int bestSum = n * 3 + 1;
        for (int e = 1; e < 256; ++e) {
            // The offset is stored unescaped as the first byte, so the quote is never chosen.
            // Starting at 1 keeps the offset from being the terminator.
            if (e == '\'') continue;
            // Example: for the bytes 0x00 and 0x27, offset 1 finds no byte valued 1, 2 or 40. The
            // search stops at once, and the bytes are written as 0xFF and 0x26 after the offset
            // byte 0x01.
            const int sum = count[e] + count[(e + 1) & 0xFF] + count[(e + '\'') & 0xFF];
            if (sum < bestSum) {
                bestSum = sum;
                best = e;
                if (sum == 0) break;
            }
        }
        out[len++] = static_cast<unsigned char>(best);
        for (int i = 0; i < n; ++i) {
            const int y = (m_pBuf[i] - best) & 0xFF;
            // After the offset is subtracted, 0 is written as 1,1, 1 as 1,2 and the quote as 1,3.
            if (y == 0 || y == 1 || y == '\'') {
                out[len++] = 1;
                out[len++] = static_cast<unsigned char>(y == 0 ? 1 : (y == 1 ? 2 : 3));
            } else {
                out[len++] = static_cast<unsigned char>(y);
            }
        }
    }
    out[len] = 0;
    std::free(m_pBuf);
    m_pBuf = out;
    // The new buffer was allocated two bytes larger than the old size.
    m_nBufferLen += 2;
    // The encoded length counts the offset byte but not the terminator.
    m_nEncodedLen = len;
    m_bEncoded = true;
    return m_pBuf;
}

const unsigned char* CppSQLite3BlobCodec::decoded() {
    if (!m_bEncoded) return m_pBuf;
    if (m_pBuf == nullptr || m_nEncodedLen == 0) {
        m_nBinaryLen = 0;
        m_bEncoded = false;
        return m_pBuf;
    }
    const int e = m_pBuf[0];
    int out = 0;
    for (int i = 1; i < m_nEncodedLen; ++i) {
        int c = m_pBuf[i];
        if (c == 1) {
            // A trailing escape byte, or a selector other than 1, 2 or 3, rejects the whole text.
            if (i + 1 >= m_nEncodedLen) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
            const int sel = m_pBuf[++i];
            if (sel == 1) c = 0;
            else if (sel == 2) c = 1;
            else if (sel == 3) c = '\'';
            else throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
        }
        // Decoding writes behind the read position, so it works in place.
        m_pBuf[out++] = static_cast<unsigned char>((c + e) & 0xFF);
    }
    // out always stays below m_nEncodedLen, so the terminator lands inside the buffer.
    m_pBuf[out] = 0;
    m_nBinaryLen = out;
    m_bEncoded = false;
    return m_pBuf;
}

// Both length getters first convert to the requested state, so calling one can change which form
// the buffer holds.
int CppSQLite3BlobCodec::decodedLength() {
    decoded();
    return m_nBinaryLen;
}

int CppSQLite3BlobCodec::encodedLength() {
    encoded();
    return m_nEncodedLen;
}
