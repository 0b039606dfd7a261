/*
 * Reruns the test binary as a child process with "--subprocess <case>" and the case's arguments.
 * It can do so plainly, or inside a new D-Bus session with its own gnome-keyring-daemon. It can
 * also restart the keyring of the current session, locked or unlocked. run() starts a case, waits
 * with a timeout, and returns the exit status and output.
 */
#include "subprocess.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

namespace Subprocess {

void start(QProcess *process, const QString &caseName, const QStringList &arguments)
{
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments(QStringList{QStringLiteral("--subprocess"), caseName} + arguments);
    process->start();
}

bool canStartNewKeyring()
{
    // Both programs are needed by startWithNewKeyring and startWithLoginKeyring.
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty();
}

namespace {

void startWithKeyring(QProcess *process, const QString &home, const QStringList &arguments,
                      const QString &daemon)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_RUNTIME_DIR both point at home; with XDG_DATA_HOME removed, the keyring's data
    // defaults to a folder under that new HOME. Removing the display variables keeps the child
    // away from any graphical session.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(variable));
    process->setProcessEnvironment(environment);
    // In the sh -c script, $0 is the test binary and $@ its arguments. The shell execs the binary
    // only after the daemonizing keyring command exits successfully.
    process->start(QStringLiteral("dbus-run-session"),
                   QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                               daemon + QStringLiteral(" >/dev/null && exec \"$0\" \"$@\""),
                               QCoreApplication::applicationFilePath()} +
                       arguments);
}

} // namespace

void startWithNewKeyring(QProcess *process, const QString &home, const QStringList &arguments)
{
    startWithKeyring(process, home, arguments,
                     QStringLiteral("gnome-keyring-daemon --daemonize --components=secrets"));
}

void startWithLoginKeyring(QProcess *process, const QString &home, const QStringList &arguments)
{
    // echo -n pipes the password without a newline to --unlock, which reads it from standard
    // input.
    startWithKeyring(process, home, arguments,
                     QStringLiteral("echo -n lumarin | gnome-keyring-daemon --daemonize --unlock "
                                    "--components=secrets"));
}

namespace {

bool restartKeyring(const QStringList &options, const QByteArray &password)
{
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --replace takes over from the keyring daemon already running in the current session.
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 QStringList{QStringLiteral("--replace"), QStringLiteral("--daemonize"),
                             QStringLiteral("--components=secrets")} +
                     options);
    // Closing the write channel marks the end of the password input.
    if (!password.isEmpty()) {
        daemon.write(password);
        daemon.closeWriteChannel();
    }
    // Success needs a normal exit with code 0 within 30 seconds.
    return daemon.waitForFinished(30000) && daemon.exitStatus() == QProcess::NormalExit &&
           daemon.exitCode() == 0;
}

} // namespace

bool restartKeyringLocked()
{
    return restartKeyring({}, {});
}

bool restartKeyringUnlocked()
{
    return restartKeyring({QStringLiteral("--unlock")}, QByteArrayLiteral("lumarin"));
}

Result run(const QString &caseName, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    start(&process, caseName, arguments);
    Result result;
    // On a timeout the child is killed and waited for, so its status and output can still be read;
    // a killed child reports CrashExit.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardError = process.readAllStandardError();
    result.standardOutput = process.readAllStandardOutput();
    return result;
}

} // namespace Subprocess
