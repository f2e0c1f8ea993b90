#pragma once

#include <QDateTime>

namespace zarel {

// The till's idea of "now". Rules that depend on the date take a Clock so a
// test can put the till on any day.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
};

// The computer's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that shows whatever it was last set to.
class SettableClock final : public Clock {
public:
    explicit SettableClock(QDateTime t = QDateTime::currentDateTime()) : t_(std::move(t)) {}
    void set(const QDateTime& t) { t_ = t; }
    QDateTime now() const override { return t_; }

private:
    QDateTime t_;
};

} // namespace zarel
