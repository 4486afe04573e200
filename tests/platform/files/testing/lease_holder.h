#pragma once
// A lease on a file held by another process, for tests only.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace files::testing {

// Another program that reserved `fileName` with a lease (F_RDLCK or F_WRLCK),
// as a file server does for the clients it serves. The system asks it to let
// go (SIGIO) when an open conflicts with its lease; it then lets go at once, or
// keeps the lease until it is ended (the system would take it away only after
// its lease-break time, 45 s).
class LeaseHolder {
public:
    LeaseHolder(const QString& fileName, int lease, bool letsGo) {
        const QByteArray name = QFile::encodeName(fileName);
        int told[2];
        if (::pipe(told) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(told[0]);
            sigset_t asked;
            sigemptyset(&asked);
            sigaddset(&asked, SIGIO);
            if (letsGo) ::sigprocmask(SIG_BLOCK, &asked, nullptr);
            else ::signal(SIGIO, SIG_IGN);
            const int fd = ::open(name.constData(), lease == F_RDLCK ? O_RDONLY : O_RDWR);
            if (fd < 0 || ::fcntl(fd, F_SETLEASE, lease) != 0 || ::write(told[1], "1", 1) != 1) ::_exit(1);
            if (letsGo) {
                int signal = 0;
                ::sigwait(&asked, &signal);
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            }
            for (;;) ::pause();
        }
        ::close(told[1]);
        char one = 0;
        held_ = pid_ > 0 && ::read(told[0], &one, 1) == 1;
        ::close(told[0]);
    }
    ~LeaseHolder() { End(); }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    bool held() const { return held_; }
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace files::testing
