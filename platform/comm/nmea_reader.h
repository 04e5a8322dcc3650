// CNmeaReader: fixes from NMEA 0183 text (GGA, GNS, RMC, GLL, GST, GSA, VTG;
// any talker ID) read from a file, a pipe (FIFO or standard input) or a serial
// device, or fed in by the caller.
//
// Usage, reading a source:
//     CNmeaReader reader;
//     if (!reader.bOpen(path)) { report(reader.strError()); return; }
//     KvGpsFix fix;
//     for (FixRead r; (r = reader.Next(fix, 1000)) != FixRead::kEnd && r != FixRead::kError;)
//         if (r == FixRead::kFix) use(fix);
// Usage, feeding bytes that arrive elsewhere (a socket, a test):
//     reader.vFeed(bytes, size);             // any split, even mid-sentence
//     while (reader.bPopFix(fix)) use(fix);
//     reader.vEndOfInput();                  // the last epoch becomes a fix
//
// Epochs. Sentences that carry a UTC time (GGA, GNS, RMC, GLL, GST) belong to
// the epoch of that time; sentences without one (GSA, VTG) join the epoch of
// the last timed sentence (so when the timed sentences of an epoch are all
// lost, its GSA and VTG go to the epoch before). A sentence whose time field
// is empty (a receiver without a fix) never joins a timed epoch: it forms an
// untimed epoch with the untimed sentences around it. Quality, position and
// height come from GGA before GNS, RMC and GLL; a GGA without a quality takes
// the quality of the epoch's other sentences, and is a single (autonomous)
// fix when none of them states one. An epoch becomes a fix when a
// sentence of another time arrives, the input ends or the reading is stopped
// (vStop), so a live stream delivers each fix when the next epoch begins.
//
// Checking. A sentence runs from "$" to the line end. When it carries a
// checksum ("*hh") the checksum must match; a sentence without one is taken
// as it is. A sentence with a bad checksum, a broken field (a number that is
// not one, a latitude beyond 90°, a minute of 60, a bad date), a character
// outside printable ASCII, more than kMaxSentence characters, or cut short by
// the next "$" is skipped and counted, never guessed at; well-formed
// sentences of other types (GSV, proprietary ones) are counted as ignored.
// A skipped sentence contributes nothing to its epoch.
//
// Dates. RMC gives the UTC date; an epoch without RMC takes the date of the
// previous epoch and moves on a day when the time of day jumps back by more
// than 12 hours. GPS week and seconds come from the date and time plus the
// leap seconds in force on that date (unless nSetLeapSeconds gives a count).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvrtk/platform/comm/gps_fix.h"
#include "kvrtk/platform/comm/nmea_sentence.h"

KVRTK_API_BEGIN

class CNmeaReader : public CFixSource {
public:
    // Longest sentence accepted, "$" to the last checksum digit.
    static constexpr std::size_t kMaxSentence = 1024;

    struct Counts {
        std::uint64_t uSentences = 0;    // accepted sentences of the types read
        std::uint64_t uIgnored = 0;      // well-formed sentences of other types
        std::uint64_t uBadChecksum = 0;  // checksum present and wrong (or not two hex digits)
        std::uint64_t uBadField = 0;     // broken field, bad character, bad address, cut short
        std::uint64_t uOverlong = 0;     // longer than kMaxSentence
        std::uint64_t uFixes = 0;        // fixes delivered
        // Every skipped sentence.
        std::uint64_t uSkipped() const { return uBadChecksum + uBadField + uOverlong; }
    };

    CNmeaReader();
    ~CNmeaReader() override;
    CNmeaReader(const CNmeaReader&) = delete;
    CNmeaReader& operator=(const CNmeaReader&) = delete;

    // Opens a file, a FIFO or a serial device for reading; "-" is standard
    // input. A terminal device is switched to raw input, and to `baud` (one of
    // the usual rates 4800 to 921600) when `baud` is not 0. False with
    // strError() set when the path cannot be opened, is a folder, or the baud
    // rate is not one of those.
    bool bOpen(const std::string& path, int baud = 0);
    // Closes the source (standard input stays open); queued fixes remain.
    void vClose();

    // Next complete fix from the open source, waiting at most `timeoutMs`
    // milliseconds (negative: without limit). Without an open source it hands
    // out the queued fixes and then reports kEnd, or kError when the source
    // failed or could not be opened.
    FixRead Next(KvGpsFix& fix, int timeoutMs) override;
    const std::string& strError() const override { return m_error; }

    // Push interface: bytes in any pieces; complete fixes queue up.
    void vFeed(const char* data, std::size_t size);
    void vFeed(std::string_view text) { vFeed(text.data(), text.size()); }
    // The input has ended: a sentence without its line end is still read, and
    // the open epoch becomes a fix.
    void vEndOfInput();
    // Takes the oldest queued fix; false when none is waiting.
    bool bPopFix(KvGpsFix& fix);

    const Counts& GetCounts() const { return m_counts; }
    // Leap seconds between GPS time and UTC for every epoch (negative: the
    // count in force on each epoch's date, the default); returns the value it
    // replaces.
    int nSetLeapSeconds(int leapSeconds);
    void vStop() override;
    std::uint64_t uSkipped() const override { return m_counts.uSkipped(); }

private:
    void vSentence(std::string_view line);
    // The sentence types that carry a time field, and the others.
    enum { kFromGga, kFromGns, kFromRmc, kFromGll, kFromGst, kFromOther };
    void vMerge(const NmeaPart& sentence, int from);
    void vCloseEpoch();

    // Source
    int m_fd = -1;
    bool m_ownFd = false;
    bool m_isTty = false;
    bool m_ended = false;
    std::string m_path;
    std::string m_error;

    // Sentence assembly. A sentence that lies whole in one piece of input is
    // read where it lies; m_line holds only a sentence that spans pieces.
    std::string m_line;
    std::size_t m_length = 0;    // characters of the open sentence so far, "$" included
    bool m_inSentence = false;
    bool m_overlong = false;
    unsigned char m_classes = 0;  // byte classes seen in the open sentence (a bad byte among them?)
    unsigned char m_sum = 0;      // exclusive or of the open sentence's text before "*"
    long m_starAt = -1;           // offset of "*" in the body; -1 before it
    // Offsets in the body of the commas before "*"; the count may pass the
    // array (the sentence is then broken, and only the count matters).
    static constexpr std::size_t kCommaSlots = 64;
    std::uint32_t m_commas[kCommaSlots] = {};
    std::size_t m_commaCount = 0;

    // Epoch assembly
    KvGpsFix m_epoch;
    bool m_epochOpen = false;
    int m_qualityRank = 0, m_positionRank = 0, m_heightRank = 0;  // rank of the sentence that gave each
    unsigned m_epochUntimedTypes = 0;  // bits (1 << kFrom...) of the untimed sentences in an untimed epoch
    long long m_epochTimeMs = -1;  // -1: the epoch has no time yet
    // Date carried from epoch to epoch.
    int m_lastYear = 0, m_lastMonth = 0, m_lastDay = 0;
    double m_lastTod = -1.0;

    int m_leapSeconds = -1;  // -1: the count in force on each epoch's date
    Counts m_counts;
    // Fixes waiting to be taken, from m_queueHead on; emptied when all are taken.
    std::vector<KvGpsFix> m_queue;
    std::size_t m_queueHead = 0;
};

KVRTK_API_END
