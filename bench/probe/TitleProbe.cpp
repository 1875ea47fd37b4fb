// Preloaded into the quentaris executable by the start-up benchmark: every window title the
// program sets is written to its standard output as "title <steady clock ns> <text>", so that
// the benchmark sees when the status caption first shows without changing the program.

#include <QString>
#include <QWidget>

#include <chrono>
#include <dlfcn.h>
#include <unistd.h>

void QWidget::setWindowTitle(const QString& title) {
    using SetWindowTitle = void (*)(QWidget*, const QString&);
    static const auto original = reinterpret_cast<SetWindowTitle>(
        ::dlsym(RTLD_NEXT, "_ZN7QWidget14setWindowTitleERK7QString"));
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const QByteArray line =
        "title " +
        QByteArray::number(static_cast<qlonglong>(std::chrono::nanoseconds(now).count())) + ' ' +
        title.toUtf8() + '\n';
    for (qsizetype written = 0; written < line.size();) {
        const ssize_t count = ::write(STDOUT_FILENO, line.constData() + written,
                                      static_cast<size_t>(line.size() - written));
        if (count <= 0)
            break;
        written += count;
    }
    original(this, title);
}
