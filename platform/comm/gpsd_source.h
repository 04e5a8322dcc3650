// CGpsdSource: fixes from a running gpsd through libgps (JSON watch mode).
//
// Usage:
//     CGpsdSource gpsd;
//     if (!gpsd.bOpen("127.0.0.1", "2947")) { report(gpsd.strError()); return; }
//     KvGpsFix fix;
//     for (FixRead r; (r = gpsd.Next(fix, 1000)) != FixRead::kEnd && r != FixRead::kError;)
//         if (r == FixRead::kFix) use(fix);
//
// gpsd reports each epoch as a TPV (time, position, status, heights, speed,
// course, differential age), a GST (precision) and, when the receiver sends
// satellite sentences, a SKY (satellites used, DOP). Reports of one UTC time
// form one fix; it is delivered when a report of another time arrives or the
// connection ends. A TPV without a time (gpsd has no date yet) is refined by
// a timed TPV that follows it, and is a fix of its own otherwise. A TPV whose
// position is off the globe (latitude beyond 90°, longitude beyond 180°, or a
// height beyond 1000 km) is passed over and counted. The values are those gpsd keeps: latitude and longitude to
// 1e-9 degree, heights to 0.1 mm, speed to 1 mm/s, GST to 1 mm.
//
// Every wait is bounded by the caller's timeout; a connection that gpsd
// refuses or drops is an error with a message that names the address.
// Opening connects at once (a host that does not answer may keep the connect
// waiting as long as the system's connect time-out).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <memory>
#include <string>

#include "kvrtk/platform/comm/gps_fix.h"

KVRTK_API_BEGIN

class CGpsdSource : public CFixSource {
public:
    CGpsdSource();
    ~CGpsdSource() override;
    CGpsdSource(const CGpsdSource&) = delete;
    CGpsdSource& operator=(const CGpsdSource&) = delete;

    // Splits "HOST[:PORT]" ("[v6]:PORT" for an IPv6 address); an empty text
    // gives 127.0.0.1 and 2947. False when the port is not a number 1-65535.
    static bool bParseAddress(const std::string& text, std::string& host, std::string& port);

    // Connects and starts the JSON watch; false with strError() set when the
    // connection is refused or the watch cannot be started.
    bool bOpen(const std::string& host = "127.0.0.1", const std::string& port = "2947");
    void vClose();

    FixRead Next(KvGpsFix& fix, int timeoutMs) override;
    const std::string& strError() const override { return m_error; }
    // Leap seconds between GPS time and UTC for every fix (negative: the
    // count in force on each fix's date, the default); returns the value it
    // replaces.
    int nSetLeapSeconds(int leapSeconds);
    void vStop() override;
    // TPV reports passed over because their position is off the globe.
    std::uint64_t uSkipped() const override;

private:
    void vEmit();    // the pending fix joins the queue
    void vReport();  // takes in the report just read
    struct Link;
    std::unique_ptr<Link> m_link;
    std::string m_error;
    std::string m_address;
    int m_leapSeconds = -1;
};

KVRTK_API_END
