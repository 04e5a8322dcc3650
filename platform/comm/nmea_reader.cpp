// NMEA sentence framing, epoch assembly and the file, pipe and serial source.
#include "kvrtk/platform/comm/nmea_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "kvrtk/platform/comm/nmea_sentence.h"

namespace {

int nHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

speed_t BaudCode(int baud) {
    switch (baud) {
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

}  // namespace

CNmeaReader::CNmeaReader() { m_line.reserve(kMaxSentence); }

CNmeaReader::~CNmeaReader() { vClose(); }

int CNmeaReader::nSetLeapSeconds(int leapSeconds) {
    const int old = m_leapSeconds;
    m_leapSeconds = leapSeconds;
    return old;
}

bool CNmeaReader::bOpen(const std::string& path, int baud) {
    vClose();
    m_error.clear();
    m_ended = false;
    m_path = path;
    if (baud != 0 && BaudCode(baud) == B0) {
        m_error = "unsupported baud rate " + std::to_string(baud) + " for " + path;
        return false;
    }
    if (path == "-") {
        m_fd = STDIN_FILENO;
        m_ownFd = false;
    } else {
        // Non-blocking, so that opening a FIFO without a writer does not wait;
        // every read goes through poll with the caller's time limit.
        m_fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = "cannot open NMEA source " + path + ": " + std::strerror(errno);
            return false;
        }
        m_ownFd = true;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        vClose();
        m_error = "cannot open NMEA source " + path + ": it is a folder";
        return false;
    }
    m_isTty = ::isatty(m_fd) != 0;
    if (m_isTty) {
        termios tio{};
        if (::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            tio.c_cflag |= CLOCAL | CREAD;
            tio.c_cc[VMIN] = 1;
            tio.c_cc[VTIME] = 0;
            if (baud != 0) {
                ::cfsetispeed(&tio, BaudCode(baud));
                ::cfsetospeed(&tio, BaudCode(baud));
            }
            if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
                m_error = "cannot set up serial device " + path + ": " + std::strerror(errno);
                vClose();
                return false;
            }
        }
    }
    return true;
}

void CNmeaReader::vClose() {
    if (m_fd >= 0 && m_ownFd) ::close(m_fd);
    m_fd = -1;
    m_ownFd = false;
    m_isTty = false;
}

FixRead CNmeaReader::Next(KvGpsFix& fix, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    char buffer[65536];
    for (;;) {
        if (bPopFix(fix)) return FixRead::kFix;
        if (m_fd < 0 || m_ended) {
            if (!m_error.empty()) return FixRead::kError;
            return FixRead::kEnd;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            m_error = "cannot read NMEA source " + m_path + ": " + std::strerror(errno);
            vClose();
            return FixRead::kError;
        }
        if (ready == 0) return FixRead::kTimeout;
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            vFeed(buffer, static_cast<std::size_t>(n));
            // A source that never stops sending still ends the wait on time.
            if (timeoutMs >= 0 && m_queueHead == m_queue.size() && Clock::now() >= deadline) return FixRead::kTimeout;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (timeoutMs >= 0 && Clock::now() >= deadline) return FixRead::kTimeout;
            continue;
        }
        // End of a file or a pipe whose writer has gone; a serial device that
        // reports an end or an error has been unplugged.
        if (n < 0 || m_isTty) {
            m_error = "NMEA source " + m_path + " failed: " + (n < 0 ? std::strerror(errno) : "device gone");
        }
        vEndOfInput();
        vClose();
        m_ended = true;
    }
}

namespace {

// Byte classes of the framing scan, as bits so that a sentence can gather
// the classes of all its bytes in one value.
enum : unsigned char { kText = 0, kBadByte = 1, kComma = 2, kStar = 4, kFrame = 8 };
constexpr auto kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = (c < 0x20 || c > 0x7E) ? kBadByte : kText;
    for (int c : {'$', '!', '\r', '\n'}) t[static_cast<std::size_t>(c)] = kFrame;
    t[','] = kComma;
    t['*'] = kStar;
    return t;
}();

}  // namespace

void CNmeaReader::vFeed(const char* data, std::size_t size) {
    // Start of the open sentence in `data`; null while it is one that began
    // in an earlier piece (its text so far is in m_line).
    const char* begin = nullptr;
    std::size_t i = 0;
    while (i < size) {
        if (m_inSentence && !m_overlong) {
            // The sentence up to the next framing character, at most one
            // character past the longest allowed. Before "*" each byte goes
            // into the checksum and each comma is noted for the decoder; after
            // it only the characters are checked. Locals, because the bytes
            // may alias the members, which would otherwise be stored on
            // every byte.
            const std::size_t stop = i + std::min(size - i, kMaxSentence - m_length + 1);
            const unsigned char* const from = reinterpret_cast<const unsigned char*>(data) + i;
            const unsigned char* const end = reinterpret_cast<const unsigned char*>(data) + stop;
            const unsigned char* p = from;
            // Offset in the body of the byte at `from` (the body starts after "$").
            const std::size_t bodyAt = m_length - 1;
            unsigned char classes = m_classes, sum = m_sum;
            std::uint32_t* const commas = m_commas;
            std::size_t count = m_commaCount;
            if (m_starAt < 0) {
                for (; p != end; ++p) {
                    const unsigned char k = kByteClass[*p];
                    if (k & (kStar | kFrame)) break;
                    classes |= k;
                    sum ^= *p;
                    // Every byte writes its slot; only a comma moves on to the next.
                    commas[count % kCommaSlots] = static_cast<std::uint32_t>(bodyAt + static_cast<std::size_t>(p - from));
                    count += k >> 1;
                }
                if (p != end && *p == '*') {
                    m_starAt = static_cast<long>(bodyAt + static_cast<std::size_t>(p - from));
                    ++p;
                }
            }
            if (m_starAt >= 0) {
                for (; p != end; ++p) {
                    const unsigned char k = kByteClass[*p];
                    if (k & kFrame) break;
                    classes |= k;
                }
            }
            m_classes = classes;
            m_sum = sum;
            m_commaCount = count;
            const std::size_t j = i + static_cast<std::size_t>(p - from);
            m_length += j - i;
            if (m_length > kMaxSentence) {
                // Too long: passed over up to its line end, which ends it.
                ++m_counts.uOverlong;
                m_overlong = true;
                i = j;
                continue;
            }
            if (!begin) m_line.append(data + i, j - i);
            i = j;
            if (i == size) break;
        }
        const char c = data[i++];
        if (c == '$' || c == '!') {
            // A new start while a sentence is open: the open one was cut short.
            if (m_inSentence && !m_overlong) ++m_counts.uBadField;
            begin = data + i - 1;
            m_line.clear();
            m_length = 1;
            m_inSentence = true;
            m_overlong = false;
            m_classes = 0;
            m_sum = 0;
            m_starAt = -1;
            m_commaCount = 0;
        } else if (c == '\r' || c == '\n') {
            if (m_inSentence && !m_overlong) vSentence(begin ? std::string_view(begin, m_length) : std::string_view(m_line));
            m_inSentence = false;
            m_overlong = false;
            begin = nullptr;
        }
        // Anything else outside a sentence, or inside one that is too long, is passed over.
    }
    // A sentence begun in this piece goes on in the next one.
    if (begin && m_inSentence && !m_overlong) m_line.assign(begin, m_length);
}

void CNmeaReader::vEndOfInput() {
    if (m_inSentence && !m_overlong) vSentence(m_line);
    m_inSentence = false;
    m_overlong = false;
    vCloseEpoch();
}

void CNmeaReader::vStop() {
    if (m_fd >= 0 || !m_ended) vEndOfInput();
    vClose();
    m_ended = true;
}

bool CNmeaReader::bPopFix(KvGpsFix& fix) {
    if (m_queueHead == m_queue.size()) return false;
    fix = m_queue[m_queueHead++];
    if (m_queueHead == m_queue.size()) {
        // All taken: the storage is kept for the next fixes.
        m_queue.clear();
        m_queueHead = 0;
    }
    return true;
}

void CNmeaReader::vSentence(std::string_view line) {
    // line: "$" body ["*" hh], without the line end. The framing scan has
    // checked the characters, summed the text before "*" and found its commas.
    if (m_classes & kBadByte) {
        ++m_counts.uBadField;
        return;
    }
    std::string_view body = line.substr(1);
    if (m_starAt >= 0) {
        const std::string_view sum = body.substr(static_cast<std::size_t>(m_starAt) + 1);
        body = body.substr(0, static_cast<std::size_t>(m_starAt));
        const int hi = sum.size() == 2 ? nHex(sum[0]) : -1;
        const int lo = sum.size() == 2 ? nHex(sum[1]) : -1;
        if (hi < 0 || lo < 0 || m_sum != static_cast<unsigned char>(hi * 16 + lo)) {
            ++m_counts.uBadChecksum;
            return;
        }
    }
    NmeaPart part;
    int from = kFromOther;
    switch (DecodeNmeaSentence(body, m_commas, std::min(m_commaCount, kCommaSlots), part)) {
        case NmeaKind::kBroken: ++m_counts.uBadField; return;
        case NmeaKind::kOther: ++m_counts.uIgnored; return;
        case NmeaKind::kGga: from = kFromGga; break;
        case NmeaKind::kGns: from = kFromGns; break;
        case NmeaKind::kRmc: from = kFromRmc; break;
        case NmeaKind::kGll: from = kFromGll; break;
        case NmeaKind::kGst: from = kFromGst; break;
        default: break;
    }
    ++m_counts.uSentences;
    vMerge(part, from);
}

void CNmeaReader::vMerge(const NmeaPart& sentence, int from) {
    const KvGpsFix& part = sentence.fix;
    const long long timeMs = sentence.timeMs;
    // Sentences that carry a time field: with the field empty, they belong to
    // no timed epoch. Such a sentence closes a timed epoch and gathers with
    // the other untimed ones into an untimed epoch of its own (a second one
    // of the same type starts the next).
    const bool timedType = from != kFromOther;
    const unsigned typeBit = 1u << from;
    if (m_epochOpen) {
        bool close = false;
        if (timeMs >= 0)
            close = (m_epochTimeMs >= 0 && timeMs != m_epochTimeMs) || m_epochUntimedTypes != 0;
        else if (timedType)
            close = m_epochTimeMs >= 0 || (m_epochUntimedTypes & typeBit) != 0;
        if (close) vCloseEpoch();
    }
    if (!m_epochOpen) {
        m_epoch = KvGpsFix();
        m_epochOpen = true;
        m_qualityRank = m_positionRank = m_heightRank = 0;
        m_epochUntimedTypes = 0;
        m_epochTimeMs = -1;
    }
    if (timedType && timeMs < 0) m_epochUntimedTypes |= typeBit;
    if (timeMs >= 0 && m_epochTimeMs < 0) {
        m_epochTimeMs = timeMs;
        m_epoch.dUtcSecondsOfDay = part.dUtcSecondsOfDay;
        m_epoch.uHas |= KvGpsFix::kTimeOfDay;
    }
    KvGpsFix& e = m_epoch;
    const unsigned has = part.uHas;
    // Quality, position and height each come from the best-ranked sentence of
    // the epoch that states them: GGA, then GNS, then RMC, then GLL.
    const int rank = from == kFromGga ? 4 : from == kFromGns ? 3 : from == kFromRmc ? 2 : from == kFromGll ? 1 : 0;
    if (sentence.qualityKnown && rank >= m_qualityRank) {
        e.quality = part.quality;
        m_qualityRank = rank;
    }
    if ((has & KvGpsFix::kPosition) && rank >= m_positionRank) {
        e.dLat = part.dLat;
        e.dLon = part.dLon;
        e.uHas |= KvGpsFix::kPosition;
        m_positionRank = rank;
    }
    if ((has & KvGpsFix::kAltitude) && rank >= m_heightRank) {
        e.dAltitude = part.dAltitude;
        e.dGeoidSep = part.dGeoidSep;
        e.dHeight = part.dHeight;
        e.uHas = (e.uHas & ~KvGpsFix::kHeight) | (has & (KvGpsFix::kAltitude | KvGpsFix::kHeight));
        m_heightRank = rank;
    }
    if (has & KvGpsFix::kSatellites) e.nSatellites = part.nSatellites;
    if (has & KvGpsFix::kHdop) e.dHdop = part.dHdop;
    if (has & KvGpsFix::kDop) {
        e.dPdop = part.dPdop;
        e.dVdop = part.dVdop;
    }
    if (has & KvGpsFix::kPrecision) {
        e.dSigmaLat = part.dSigmaLat;
        e.dSigmaLon = part.dSigmaLon;
        e.dSigmaAlt = part.dSigmaAlt;
        e.dRms = part.dRms;
    }
    if (has & KvGpsFix::kSpeed) e.dSpeed = part.dSpeed;
    if (has & KvGpsFix::kCourse) e.dCourse = part.dCourse;
    if (has & KvGpsFix::kDiffAge) {
        e.dDiffAge = part.dDiffAge;
        e.nStationId = part.nStationId;
    }
    if (has & KvGpsFix::kDate) {
        e.nYear = part.nYear;
        e.nMonth = part.nMonth;
        e.nDay = part.nDay;
    }
    e.uHas |= has & ~(KvGpsFix::kTimeOfDay | KvGpsFix::kPosition | KvGpsFix::kAltitude | KvGpsFix::kHeight);
}

void CNmeaReader::vCloseEpoch() {
    if (!m_epochOpen) return;
    m_epochOpen = false;
    KvGpsFix& e = m_epoch;
    // A position whose quality no sentence of the epoch states (a GGA with
    // the field empty, alone) is an autonomous one.
    if (m_qualityRank == 0 && e.bHas(KvGpsFix::kPosition)) e.quality = FixQuality::kSingle;
    if (e.bHas(KvGpsFix::kTimeOfDay)) {
        if (e.bHas(KvGpsFix::kDate)) {
            m_lastYear = e.nYear;
            m_lastMonth = e.nMonth;
            m_lastDay = e.nDay;
        } else if (m_lastYear != 0) {
            if (m_lastTod >= 0.0 && e.dUtcSecondsOfDay < m_lastTod - 43200.0) {
                // Past midnight without an RMC yet: the next calendar day.
                static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                int dim = kDays[m_lastMonth - 1];
                if (m_lastMonth == 2 && ((m_lastYear % 4 == 0 && m_lastYear % 100 != 0) || m_lastYear % 400 == 0))
                    dim = 29;
                if (++m_lastDay > dim) {
                    m_lastDay = 1;
                    if (++m_lastMonth > 12) {
                        m_lastMonth = 1;
                        ++m_lastYear;
                    }
                }
            }
            e.nYear = m_lastYear;
            e.nMonth = m_lastMonth;
            e.nDay = m_lastDay;
            e.uHas |= KvGpsFix::kDate;
        }
        m_lastTod = e.dUtcSecondsOfDay;
        if (e.bHas(KvGpsFix::kDate))
            vUtcToGpsTime(e.nYear, e.nMonth, e.nDay, e.dUtcSecondsOfDay, m_leapSeconds, e.nWeek, e.dSecondsOfWeek);
    }
    ++m_counts.uFixes;
    m_queue.push_back(e);
}
