#pragma once

#include <QDateTime>
#include <cstdint>

// fleetsim's time: the wall clock, moved forward by what a test asks for
// (POST /fleetsim/clock), so that the timeline, command answers, the live channel's keep-alives
// and idle connections can be driven in virtual time. Every instant fleetsim reads comes from
// here.
class SimClock {
public:
    std::int64_t now() const { return QDateTime::currentMSecsSinceEpoch() + m_offsetMs; }
    // How far the clock runs ahead of the wall clock.
    std::int64_t offsetMs() const { return m_offsetMs; }
    void advance(std::int64_t ms) { m_offsetMs += ms; }

private:
    std::int64_t m_offsetMs = 0;
};
