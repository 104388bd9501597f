/*
 * Turns one car's record into its row of the results grid, one column at a time. UpdateResultLine
 * hands each column to one of the two dispatchers, by fixed key when the title has one and by
 * title form otherwise, and the functions below them do the writing. No state is declared here:
 * the cell, the car and the options come in as arguments, and the result is the cell itself, since
 * nothing is returned. A column can stand anywhere in the grid, twice or not at all, so no
 * renderer may count on another having run before it.
 */
#pragma once
// The renderers of the results grid's columns: one function per column key
// and per title form, each writing one car's cell of one column through the
// cell writers (GridCells.h). Every renderer takes the column and row of the
// cell, the car (read only: a renderer never writes the model through it;
// since the caller holds FeedBufferLock for the row it may hand the live
// record itself, a copy of a car with hundreds of laps costing more than its
// whole row of cells), the session record (the replay's while a replay is
// positioned, else LiveSession) and the grid, and some take an option of the
// grid's popup menu or a title's argument.
//
// The grid's row update walks the columns left to right, holding
// FeedBufferLock for the row:
//
//   if (const TResultColumnKey* key = FindResultColumnKey(title))
//     RenderResultColumn(*key, col, row, car, session, grid, options);
//   else  // the ten title forms; an unmatched title empties the cell
//     RenderResultColumnForm(MatchResultColumnForm(title), col, row, car, session, grid, options);
//
// The texts come from the plain functions of windows/results/core.

#include <cstdint>

#include "windows/frame/grids/GridCells.h"
#include "windows/results/core/ResultColumnKeys.h"
#include "windows/results/core/TitleForms.h"

// The cell of a fixed key, as the key's renderer writes it.
void RenderResultColumn(const TResultColumnKey& Key, int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                        const TSessionInfo& Session, TStringGrid* Grid, const TResultColumnOptions& Options);

// The cell of a title form; a title of no form, or one whose number cannot
// be read, gets an empty text.
void RenderResultColumnForm(const TResultTitleForm& Form, int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                            const TSessionInfo& Session, TStringGrid* Grid, const TResultColumnOptions& Options);

// "Status": stored straight into the cell, for any row and also out of view.
void ResultColumnStatus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
// "MNT": writes nothing; the cell keeps what it holds.
void ResultColumnMNT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
// "Engine" and "Make": the picture "images/" + text + ".png" of the data
// folder when it exists and loads, else the trimmed text.
void ResultColumnEngine(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnMake(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);

// Every other renderer writes its text with SetGridCell.
void ResultColumnCK(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
void ResultColumnP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                   TStringGrid* Grid);
// Row is at least 1 when the call comes from UpdateResultLine, which returns early on a row of 0
// or less. Row 0 holds the titles by which the columns are found, so a text written there would
// change which renderer the column gets next time.
void ResultColumnPR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
// Row is not checked against the end of the grid on the way here: UpdateResultLine compares it
// with RowCount only for its own write of the car number. Refresh adds the missing rows first, so
// its calls stay within the grid.
void ResultColumnBP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
// Before the walk UpdateResultLine itself writes Car.Number into the column titled "Nr", so the
// row carries the number even if a column further left fails. A renderer that runs for that column
// during the walk writes later, and its text is the one that stays.
void ResultColumnNr(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
// Nothing empties the row before the walk, and a row can pass from one car to another between
// refreshes. A renderer with nothing to show therefore has to write an empty text; returning early
// would leave the previous car's text in the cell.
void ResultColumnFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
void ResultColumnFastTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
// A std::exception from a renderer reached by a fixed key is caught outside the column loop, so it
// ends the walk for this row. If column 4 of 10 throws, columns 0 to 3 are already written and 5
// to 9 keep what they held.
void ResultColumnLapTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnPlusMinusFLT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid);
// Only one car is passed. A comparison with another car has to reach that one through Session or
// the model, never through the grid: rows are written in the order of the plan, so the other car's
// row may still show the state before this refresh.
void ResultColumnDiff(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnCLSDiff(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnDiffSPD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnOptimal(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
// Session is the same record for all the columns of a row, because RowSession picks it once before
// the walk. Session values have to be read from this argument; taking them from the live session
// would set replayed cars against live figures while a replay is active.
void ResultColumnTOD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnElapsedTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid);
void ResultColumnPTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
void ResultColumnPlusMinusPT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid);
void ResultColumnPIC(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnCLASS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
void ResultColumnGap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnCLSGap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnGapSPD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnGap2Us(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnBehindUs(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnAheadUs(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnBestTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnLapsDown(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnOR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
void ResultColumnBestSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnLastSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnSTINT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
// Car may be the live record, which is guarded only while the caller holds FeedBufferLock. No
// reference or pointer into it may be kept after the return; what has to last longer must be
// copied.
void ResultColumnPits(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnLPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnLSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnTCL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnLST(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnLSPMAX(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnLSPMAXG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnGLSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnLSPLAST(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnTSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
// The lock is held for the whole row, so the time spent in each renderer adds up for anyone
// waiting on it. With 20 columns of 1 ms each, one row would hold FeedBufferLock for 20 ms.
void ResultColumnP2P(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnTire(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnOutingLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid);
void ResultColumnMSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnThisPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnLastPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
// UpdateResultLine takes Grid from a reference, so the pointer is never null on that path. A new
// caller has to keep to this.
void ResultColumnChassis(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnEntrantPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid);
void ResultColumnChassisPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid);
void ResultColumnEnginePTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnAero(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnTireSupplier(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid);
void ResultColumnLed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnSt(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid);
void ResultColumnQLTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnQSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnQStatus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnQLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
// Takes no number, unlike ResultColumnQRankN below, which needs the one read from the title. The
// two also differ on failure: an exception from a fixed-key renderer ends the row, while one from
// that form only empties its cell.
void ResultColumnQRank(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
void ResultColumnQAttempt(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnQDay(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnPICPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
// UpdateResultLine tries the fixed keys before the title forms. A title that fits both gets the
// fixed-key renderer, so a new key can take columns away from a form that matched them until then.
void ResultColumnPPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
void ResultColumnLPPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnLLR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnNTFLap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnNTFTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnNTFSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnNTR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnGapOnTrack(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid);
void ResultColumnGapToNext(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnL2Pass(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnMaxL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnL2G(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
// A column titled "Imp" has an effect beyond its own cells. Refresh looks for that title in any
// letter case and passes the answer to PlanResultRows as HasImpColumn, so adding, removing or
// renaming the column also changes the input of the row plan.
void ResultColumnImp(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnMKR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnTeam(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnSponsor(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnDriverID(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnLicense(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnDriverFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnDriverFLTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid);
void ResultColumnTireLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnFTwoA(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
// The name is one letter away from ResultColumnFTwoOT and the parameters are the same, so a mix-up
// of the two compiles and shows only in the grid.
void ResultColumnFTwOT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid);
void ResultColumnFTwoOT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnTMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnLMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
void ResultColumnMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid);
void ResultColumnTotalFuel(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnFuelUsed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnLFuelUsed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid);
void ResultColumnPasses(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid);
void ResultColumnTopSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnLastTrap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid);
void ResultColumnSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid);
void ResultColumnLine(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid);
// Takes no section number. The renderers whose title carries one, from ResultColumnSectionTime on,
// get it as their last argument.
void ResultColumnSectionSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid);
// From here to ResultColumn2ndFTime each renderer takes ShowAsSpeed. The flag arrives with every
// call and is not stored here, so a changed option shows when a row is next written; rows not
// updated since then keep the old form.
void ResultColumnPace(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnBRollLap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, bool ShowAsSpeed);
// ShowAsSpeed has no default value in any of the renderers that take it. A call that leaves it out
// fails to compile and cannot silently settle on one of the two forms.
void ResultColumnQWU(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed);
// The functions QL1 to QL4 carry their digit in the name and take no number, unlike
// ResultColumnLapN. Each needs its own pairing with a key, and a fifth would need a new
// declaration, not just another argument value.
void ResultColumnQL1(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQL2(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQL3(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQL4(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQTotal(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQTarget(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnQTotalPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnProj(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumnRollAvg(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid, bool ShowAsSpeed);
void ResultColumn2ndFTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, bool ShowAsSpeed);
// IncludeTowCar has the same type and place as ShowAsSpeed in the renderers above. The compiler
// cannot tell one bool from the other, so passing the wrong option goes unnoticed until the column
// reacts to the wrong menu item.
void ResultColumnTowFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid, bool IncludeTowCar);
void ResultColumnTowLL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid, bool IncludeTowCar);
// Refresh passes the same options for each row it writes, so the rows of one refresh get the same
// choice of name form.
void ResultColumnName(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool FullName);
void ResultColumnTrackGap2Us(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, bool LiveGapOnTrack);
// Takes two options, a double and then an int32_t. Each converts to the other implicitly, so
// swapped arguments can compile: a threshold of 0.75 would arrive as mode 0, and a mode of 2 as a
// threshold of 2.0.
void ResultColumnLTR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, double LTRThreshold, int32_t LTRMode);
// One of the five title forms that UpdateResultLine runs in a try block of their own. A
// std::exception from it empties this cell, and the walk goes on with the next column.
void ResultColumnNthFastTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t N, bool ShowAsSpeed);
// The number belongs to the title and not to the car, so the same value arrives for a car with
// hundreds of laps and for one with none. It has to be checked against the car's own data before
// it serves as an index.
void ResultColumnLapN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, int32_t N, bool ShowAsSpeed);
void ResultColumnLapRankN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, int32_t N);
void ResultColumnQRankN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid, int32_t N);
// The number stands before the flag, and int32_t and bool convert to each other silently. With 3
// and true swapped, the renderer would get the number 1 and the flag true.
void ResultColumnTopNAverage(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t N, bool ShowAsSpeed);
// This and the four section forms after it are not in IsTitleForm15. A std::exception from one of
// them leaves the column loop, so the columns to its right are not written, and the caption names
// the column, row and title where the walk stopped.
void ResultColumnSectionTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t S);
void ResultColumnBestLapSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                                TStringGrid* Grid, int32_t S);
// The section forms have identical parameter lists, so pairing this form with
// ResultColumnBestSectionDelta would compile and put another figure under the title.
void ResultColumnBestLapSectionDelta(int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                                     const TSessionInfo& Session, TStringGrid* Grid, int32_t S);
void ResultColumnBestSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t S);
// A further title form needs more than a renderer here. MatchResultColumnForm has to recognise it,
// and it has to be decided whether it joins IsTitleForm15, since outside that list one throwing
// cell stops the rest of its row.
void ResultColumnBestSectionDelta(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                                  TStringGrid* Grid, int32_t S);
