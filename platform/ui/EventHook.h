#pragma once
// Runs Work for one kind of event of a widget (a picture's double click, a
// grid's wheel); Work returns true when it took the event. The hook is a
// child of the widget it watches and goes with it.
//
//   new TEventHook(Grid.Viewport(), QEvent::Wheel, [](QEvent* E) { ...; return true; });

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class TEventHook : public QObject {
 public:
  TEventHook(QObject* Watched, QEvent::Type Type, std::function<bool(QEvent*)> Work)
      : QObject(Watched), FType(Type), FWork(std::move(Work)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == FType && FWork(Event)) return true;
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QEvent::Type FType;
  std::function<bool(QEvent*)> FWork;
};
