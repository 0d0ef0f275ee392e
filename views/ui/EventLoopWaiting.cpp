#include "views/ui/EventLoopWaiting.h"

#include <QTimer>

namespace kilvar {

std::string callOffThread(const std::function<std::string()>& call)
{
    QEventLoop loop;
    std::string result;
    {
        // Joined before the loop goes away: the worker's last act is to post the loop's quit.
        std::jthread worker([&] {
            result = call();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    return result;
}

void EventLoopWaiter::wait(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kilvar
