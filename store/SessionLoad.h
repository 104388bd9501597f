#pragma once
// Loading a stored session from the open session database into the live
// model, in three phases: (1) the session row and every car with its
// standing and its stints, (2) every car's laps, (3) every car's section
// times, pit stops and timing-line crossings, lap by lap; then the per-lap
// orders, class ranks, best and optimal laps, sorted lap lists, averages,
// second best laps and lap validity are recomputed. The team car goes first.
//
// Rows are taken from the chosen session only (its session code), so a file
// that holds several sessions does not mix them. Each phase writes the model
// while holding FeedBufferLock, so no feed reader interleaves with it; the
// progress texts and the window-message pump of the caller run between the
// phases' rows and must not wait for the user (the caller keeps its feed pump
// paused while a load runs). The load reads through table handles and
// queries of its own, so the global table handles keep their position, index
// and filter. The standings, stints, laps, section times and crossings of
// all cars are read in one pass per table, in the order a cursor walks it,
// and handed to each car (section times and crossings in lap order); a file
// whose car numbers are held as numbers is read car by car.

#include <cstdint>
#include <functional>
#include <string>

#include "common/DateTime.h"
#include "model/RecordBasics.h"

// What a session load or a snapshot load asks of the window that runs it.
// Every method has a harmless default, so a caller overrides only what it
// shows.
class TSessionLoadUi {
 public:
  virtual ~TSessionLoadUi() = default;
  // The progress target: the text of a label (with "\r\n" line breaks).
  virtual void ShowProgress(const std::string& Text) { (void)Text; }
  // Whether the progress target is a one-line status panel: then every
  // "\r\n" of a progress text is shown as " - ".
  virtual bool OneLineProgress() const { return false; }
  // Lets the windows run after each progress text (the abort button among
  // them): the caller hands the event loop its turn there, once a step of
  // work is done. Called with FeedBufferLock held by this thread.
  virtual void ProcessMessages() {}
  // Hides the form that holds the progress label (once the laps are in).
  virtual void HideProgressForm() {}
  // The main window's caption.
  virtual void SetCaption(const std::string& Text) { (void)Text; }
  // A Yes/No question; true for Yes. Never called with FeedBufferLock held.
  virtual bool Confirm(const std::string& Question) {
    (void)Question;
    return false;
  }
};

// The window that the one-argument LoadSessionSnapshot (the relay client,
// the shut-down) asks its questions; null answers No and shows nothing.
extern TSessionLoadUi* SessionLoadUi;

// Set by the setup dialog's "Abort Restore." button; cleared at the start of
// every load. An aborted load keeps what was read so far.
extern bool AbortSessionLoad;

// The load's steps: the work between two turns of the event loop (Ui's
// ProcessMessages) ends once SessionLoadStepMs of it are used, timed by
// SessionLoadClock (milliseconds; unset: the steady clock). Tests set both.
extern int64_t SessionLoadStepMs;
extern std::function<int64_t()> SessionLoadClock;

// True while LoadSession runs. A window that runs during the load's turns of
// the event loop must not start another load or change the open database; a
// LoadSession called then returns at once.
bool SessionLoadRunning();

// "" when the database can be loaded, else what stops it: a table that
// lacks a column the load selects its rows by ("Table SectionLog has no
// column Lap"). Other missing columns only leave their fields unread.
class DbDatabase;
std::string StoredSessionProblem(DbDatabase& Database);

// Loads the session of the open session database whose SessionInfo row has
// StartDateTime (0 or less, or not found: the last row). Ui may be null.
// HideFormAfterLaps hides the progress form once the laps are in. A
// database that StoredSessionProblem refuses throws DbError before the live
// model is touched; other failures of the database reach the caller as
// exceptions.
void LoadSession(TSessionLoadUi* Ui, bool HideFormAfterLaps = false, TDateTime StartDateTime = 0);
