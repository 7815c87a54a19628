// SPDX-License-Identifier: MIT
#include <array>

#include "monitors/battery.h"
#include "monitors/clock.h"
#include "monitors/cpu.h"
#include "monitors/drivemon.h"
#include "monitors/keyboard.h"
#include "monitors/memory.h"
#include "monitors/monitor.h"
#include "monitors/processes.h"
#include "monitors/queues.h"
#include "monitors/spool.h"
#include "monitors/swap.h"

namespace {

// The line's order: the Battery Status text stands before the Free RAM text.
const std::array<Monitor*, 12> Line = {
    &monitors::Time,      &monitors::UpTime,  &monitors::Keyboard,     &monitors::Spool,
    &monitors::Processes, &monitors::Queues,  &monitors::DrivesOnline, &monitors::Drives,
    &monitors::Swap,      &monitors::Battery, &monitors::Ram,          &monitors::Cpu,
};

// A switch with a negative id matches nothing, so asking for -1 gives null even when a slot holds
// -1. The first match in the line's order wins, and the pointer refers to the monitor's own entry.
const MonitorSwitch* FindSwitch(int id) {
    for (const Monitor* m : Line)
        for (const MonitorSwitch& s : m->switches)
            if (s.id >= 0 && s.id == id)
                return &s;
    return nullptr;
}

} // namespace

MonitorContext LiveMonitorContext() {
    return MonitorContext{.now = std::chrono::steady_clock::now()};
}

std::span<Monitor* const> MonitorLine() {
    return Line;
}

// One switch that is on is enough, but available, where the monitor has one, can still hide it.
// The range test stands before the cast, so MonitorIsOn is asked only about ids from 0 to
// MonitorCount - 1.
bool MonitorShown(const Monitor& m) {
    bool on = false;
    for (const MonitorSwitch& s : m.switches)
        on = on || (s.id >= 0 && s.id < MonitorCount && MonitorIsOn(MonitorId(s.id)));
    return on && (!m.available || m.available());
}

MonitorContext MonitorContextFor(const Monitor& m) {
    MonitorContext context = LiveMonitorContext();
    for (size_t i = 0; i < std::size(m.switches); ++i) {
        const int id = m.switches[i].id;
        context.on[i] = id >= 0 && id < MonitorCount && MonitorIsOn(MonitorId(id));
    }
    return context;
}

void RunMonitor(Monitor& m) {
    m.read(MonitorContextFor(m), m.reading);
    m.answeredEmpty = MonitorShown(m) && m.reading.text[0] == 0;
}

const char* MonitorSwitchName(int id) {
    const MonitorSwitch* s = FindSwitch(id);
    // An unknown id gives an empty name, not null.
    return s ? s->name : "";
}

bool MonitorSwitchOnByDefault(int id) {
    const MonitorSwitch* s = FindSwitch(id);
    return s && s->onByDefault;
}

void ResetMonitors() {
    for (Monitor* m : Line) {
        m->reading = Reading{};
        if (m->reset)
            m->reset();
        m->answeredEmpty = false;
        m->ticks = 0;
    }
}
