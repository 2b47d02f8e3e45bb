// The 96-parameter list read (0..95, one request at a time) through the real ser2net
// on loopback, raw and RFC 2217, against the same read over the pseudo-terminal, all
// on the simulator paced at 9600 baud. The ratio to the pseudo-terminal's median is
// what the network adds.
//   bench_network            full run
//   bench_network --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "Ser2NetProcess.h"
#include "link/NetworkTransport.h"

#include <QElapsedTimer>

namespace
{
// The durations of runs of the list read on an open, identified link; empty when a read failed.
std::vector<double> ListReads(DriveLink &link, AppState &state, int runs)
{
    std::vector<double> seconds;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95))
            return {};
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = Bench::IsSmoke(app) ? 1 : 7;
    const double lineTime = 96 * Bench::ReadExchangeBytes * Bench::SecondsPerByte;

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;
    const std::vector<double> pty = ListReads(drive.link, drive.state, runs);
    if (pty.empty()) {
        std::fprintf(stderr, "list read over the pseudo-terminal failed\n");
        return 1;
    }
    Bench::Report("pseudo-terminal: 0..95", pty, lineTime, 30);
    drive.link.ClosePort();
    const double ptyMedian = Median(pty);

    for (const auto mode : {Ser2NetProcess::Mode::Raw, Ser2NetProcess::Mode::Rfc2217}) {
        Ser2NetProcess ser2net;
        QString error;
        if (!ser2net.start(drive.sim.devicePath(), mode, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QTemporaryDir folder;
        AppState state;
        InitApplication(state, folder.path());
        PortTransport transport;
        ScriptedPersonService person;
        DriveLink link(LinkStateOf(state), transport, person);
        IdentityFollower identity(state, link);
        state.session.PortDevice = ser2net.portName();
        if (link.OpenSerialPort(1, state.session.PortSettings) != 1) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(ser2net.portName()),
                         qPrintable(transport.openFailure().text));
            return 1;
        }
        link.ConnectDrive();
        const std::vector<double> net = state.session.DriveOnline ? ListReads(link, state, runs) : std::vector<double>{};
        if (net.empty()) {
            std::fprintf(stderr, "list read through %s failed\n", qPrintable(ser2net.portName()));
            return 1;
        }
        const char *name = mode == Ser2NetProcess::Mode::Raw ? "ser2net raw: 0..95" : "ser2net rfc2217: 0..95";
        Bench::Report(name, net, lineTime, 30);
        std::printf("%-30s ratio to the pseudo-terminal %.3f\n", "", Median(net) / ptyMedian);
        link.ClosePort();
    }
    return 0;
}
