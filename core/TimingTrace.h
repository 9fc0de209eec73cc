#pragma once
// A diagnostic trace kept in memory: one line for every statement the company and setup
// connections run (before and after it), for each opened list grid, and whenever the
// active window changes, each with the time of the previous line, the current time and
// the time lost since the previous line. It does nothing unless TimingTraceEnabled is on;
// nothing in the program switches it on or reads the lines.
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Kinds of lines.
enum TTimingTraceKind { ttGrid = 0, ttSql = 1, ttWindow = 3 };

struct TTimingTraceLine {
    QString Text;
    int Kind = 0;
};

extern bool TimingTraceEnabled;
// Created at the first traced call; null before it.
extern std::unique_ptr<QList<TTimingTraceLine>> TimingTraceLines;
extern QPointer<QWidget> TimingTraceLastForm;
extern QDateTime TimingTraceStart;
extern QDateTime TimingTraceLast;

void TimingTrace(const QString& text, int kind);
void TimingTraceSql(const QString& text);

// Where "now" comes from (the system clock when empty), for a fixed clock in tests.
void SetTimingTraceClock(std::function<QDateTime()> clock);
