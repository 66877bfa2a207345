#pragma once
// What the benchmarks measure the UI thread with: the longest gap between ticks of a 5 ms timer (a stall of the
// event loop), and every paint of the program.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

// Ticks from start() to stop(); `longest` is the longest gap in nanoseconds of `clock`. Once `endAt` is set (a
// time of `clock`, -1 until then), the next tick sets `done`: that tick's gap holds the end.
struct StallMeter
{
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0, endAt = -1;
    bool done = false;

    StallMeter()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(5);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
            if (endAt >= 0)
                done = true;
        });
    }
    void start()
    {
        m_ticks.start();
        clock.start();
    }
    void stop() { m_ticks.stop(); }

private:
    QTimer m_ticks;
};

// Catches every paint of the program (installed on the application): `onPaint` gets the painted object.
class PaintWatch : public QObject
{
public:
    std::function<void(QObject* painted)> onPaint;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && onPaint)
            onPaint(o);
        return QObject::eventFilter(o, e);
    }
};
