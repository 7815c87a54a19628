// SPDX-License-Identifier: MIT
// CPU cost of the status monitors: one pass calling every monitor routine once with every
// monitor on, the one-second tick (keyboard and CPU), and each routine alone. The machine is
// brought to at least 500 processes, a private scheduler holds three print queues with jobs,
// two message queues hold elements, and a fixture sysfs tree gives KBD$ and APM$ something
// to read. Figures are CPU time of this process (the scheduler's own work is not in them).
//
//   cmake --build build --target monitors_bench && build/bin/monitors_bench
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mqueue.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "cupsd_harness.h"
#include "monitors/battery.h"
#include "monitors/clock.h"
#include "monitors/cpu.h"
#include "monitors/cpu_sampler.h"
#include "monitors/drivemon.h"
#include "monitors/keyboard.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "monitors/queues.h"
#include "monitors/spool.h"
#include "monitors/swap.h"
#include "platform/configsys.h"
#include "platform/devices.h"

namespace {

constexpr int WantedProcesses = 500;

int CountProcesses() {
    int n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr)
        n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
    if (d)
        closedir(d);
    return n;
}

// The parent directories are made first because an ofstream creates the file but no missing
// directory.
void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

// Owns what the benchmark changes on the machine: the idle children, the scheduler, the two
// message queues and the fixture tree. The destructor takes these down, also after a SetUp that
// returned false halfway.
struct Machine {
    cupsd_harness::Cupsd cupsd;
    std::vector<pid_t> children;
    std::string sysfs;
    // The process id in the name keeps two runs at the same time from sharing a queue, and POSIX
    // wants the leading slash.
    std::string queue1 = "/korvane-bench-" + std::to_string(getpid()) + "-1";
    std::string queue2 = "/korvane-bench-" + std::to_string(getpid()) + "-2";

    bool SetUp() {
        // The children come first, so none of them holds a copy of a descriptor that the later
        // steps open. The table is counted again before each fork: with 180 processes running and
        // nothing else starting or ending, 320 children are made.
        while (CountProcesses() < WantedProcesses) {
            pid_t pid = fork();
            if (pid == 0) {
                // The child sleeps until SIGKILL ends it. Should pause ever return, _exit leaves
                // without running the parent's exit handlers or flushing its copied stdio buffers.
                pause();
                _exit(0);
            }
            // At a process limit the run goes on with fewer processes, and main prints the number
            // really reached.
            if (pid < 0)
                break;
            children.push_back(pid);
        }
        if (!cupsd.Start()) {
            std::fprintf(stderr, "cupsd: %s\n", cupsd.Error().c_str());
            return false;
        }
        cupsd.UseAsDefault();
        cupsd.AddQueue({"AQueue", "file:/dev/null", "Laser printer", {}, true, 2});
        cupsd.AddQueue({"BQueue", "file:/dev/null", "Inkjet", {}, true, 0});
        cupsd.AddQueue({"CQueue", "file:/dev/null", "Plotter", {}, true, 11});

        // mq_open reads only these two fields when it creates a queue. Eight messages stay within
        // the usual Linux limit of ten for an unprivileged process.
        mq_attr attr{};
        attr.mq_maxmsg = 8;
        attr.mq_msgsize = 16;
        for (const std::string& name : {queue1, queue2}) {
            mqd_t q = mq_open(name.c_str(), O_CREAT | O_WRONLY, 0600, &attr);
            // The message is never received here, so each queue holds one element. Closing the
            // descriptor leaves queue and message in the kernel until mq_unlink.
            mq_send(q, "x", 1, 0);
            mq_close(q);
        }

        sysfs = cupsd.Dir() + "/sysfs";
        Write(sysfs + "/class/power_supply/BAT0/type", "Battery");
        Write(sysfs + "/class/power_supply/BAT0/capacity", "64");
        Write(sysfs + "/class/power_supply/AC/type", "Mains");
        Write(sysfs + "/class/power_supply/AC/online", "1");
        for (const char* led : {"capslock", "numlock", "scrolllock"})
            Write(sysfs + "/class/leds/input0::" + led + "/brightness", "0");
        unsetenv("DISPLAY");
        SetSysfsRoot(sysfs);

        // Both resets come before the settings are filled in, so that the values below are what
        // the monitors run with.
        ResetAppState();

        ResetMonitors();
        SettingsRecord& s = AppState.Settings;
        // The reference matters: a plain int32_t would set a copy and leave the switches as they
        // were.
        for (int32_t& on : s.MonitorOn)
            on = 1;
        s.SpoolRefresh = s.RamRefresh = 4;
        s.CpuGraph = s.RamGraph = 1;
        s.DisplayFloppies = 1;
        s.BatteryZero = 10;
        s.MonitorDrives[0] = 'C';
        s.MonitorDrives[1] = 'D';
        s.MonitorDrives[2] = 'E';
        // substr(1) drops the POSIX slash, so "/korvane-bench-4711-1" is set as
        // "\QUEUES\korvane-bench-4711-1".
        CopyText(s.Queue1Name, sizeof s.Queue1Name, ("\\QUEUES\\" + queue1.substr(1)).c_str());
        CopyText(s.Queue2Name, sizeof s.Queue2Name, ("\\QUEUES\\" + queue2.substr(1)).c_str());
        CopyText(s.SpoolComputer, sizeof s.SpoolComputer, "Local");
        std::string swap = ComposedSwapFilePath();
        CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath,
                 swap.empty() ? "C:\\OS2\\SYSTEM\\SWAPPER.DAT" : swap.c_str());
        // Opened only after SetSysfsRoot has named the fixture tree.
        DosOpenDevice("KBD$", &AppState.KeyboardHandle);
        DosOpenDevice("APM$", &AppState.ApmHandle);
        StartCpuSampler();
        return true;
    }

    // The sampler is stopped before anything else is taken down. The cupsd member is destroyed
    // after this body, so its directory, with the fixture tree in it, is still the harness's while
    // this runs.
    ~Machine() {
        StopCpuSampler();
        for (pid_t pid : children)
            kill(pid, SIGKILL);
        // Waiting in a second loop lets all children die side by side, and reaping them leaves no
        // zombies.
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);
        // Without the unlink the queues would outlive the process.
        mq_unlink(queue1.c_str());
        mq_unlink(queue2.c_str());
        SetSysfsRoot("");
    }
};

void UpdateDriveMonitors() {
    RunMonitor(monitors::DrivesOnline);
    RunMonitor(monitors::Drives);
}

void EveryMonitorOnce() {
    RunMonitor(monitors::Time);
    RunMonitor(monitors::UpTime);
    RunMonitor(monitors::Keyboard);
    RunMonitor(monitors::Spool);
    RunMonitor(monitors::Processes);
    RunMonitor(monitors::Queues);
    UpdateDriveMonitors();
    RunMonitor(monitors::Swap);
    RunMonitor(monitors::Ram);
    RunMonitor(monitors::Battery);
    RunMonitor(monitors::Cpu);
}

void SecondTick() {
    RunMonitor(monitors::Keyboard);
    RunMonitor(monitors::Cpu);
}

// The routine is a template argument, so each registration below gets a function of its own.
// ClobberMemory makes the compiler treat memory as read, so the routine's stores cannot be dropped
// as unused.
template <void (*Routine)()> void Run(benchmark::State& state) {
    Routine(); // first use allocates its buffers
    for (auto _ : state) {
        Routine();
        benchmark::ClobberMemory();
    }
}

template <Monitor* Row> void RunRow(benchmark::State& state) {
    RunMonitor(*Row); // first use allocates its buffers
    for (auto _ : state) {
        RunMonitor(*Row);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Run<EveryMonitorOnce>)->Name("every monitor once")->Unit(benchmark::kMicrosecond);
BENCHMARK(Run<SecondTick>)->Name("one-second tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Processes>)->Name("process summary")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Spool>)->Name("spool monitor")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Queues>)->Name("queue monitors")->Unit(benchmark::kMicrosecond);
BENCHMARK(Run<UpdateDriveMonitors>)->Name("drive monitors")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Ram>)->Name("free RAM")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Swap>)->Name("swap")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Time>)->Name("clock")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::UpTime>)->Name("up-time")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Keyboard>)->Name("keyboard")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Battery>)->Name("battery")->Unit(benchmark::kMicrosecond);
BENCHMARK(RunRow<&monitors::Cpu>)->Name("CPU")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Machine machine;
    if (!machine.SetUp())
        return 1;
    std::printf("processes: %d, status line texts after one pass:\n", CountProcesses());
    EveryMonitorOnce();
    for (const char* text :
         {monitors::Time.reading.text, monitors::UpTime.reading.text, monitors::Spool.reading.text,
          monitors::Processes.reading.text, monitors::Queues.reading.text,
          monitors::DrivesOnline.reading.text, monitors::Drives.reading.text,
          monitors::Swap.reading.text, monitors::Battery.reading.text})
        std::printf("  [%s]\n", text);
    // The sampler's own cost: the process does nothing else for five seconds.
    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    sleep(5);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    std::printf("CPU sampler: %.1f us CPU per second\n",
                ((after.tv_sec - before.tv_sec) * 1e6 + (after.tv_nsec - before.tv_nsec) / 1e3) /
                    5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
