/*
 * Carries the readers' log lines, captions, notices and crossing events to the ports set by the
 * owner. The text ports go through one helper that absorbs exceptions, so logging cannot interrupt
 * decoding, whereas an exception from the crossing port reaches the caller. JSON without a reader
 * is walked recursively into the same logs.
 */
#include "feeds/supplier/AKSContext.h"

#include "common/Json.h"
#include "feeds/supplier/JsonValues.h"

namespace {

void Write(const TAKSLogSink& sink, const std::string& line) {
  if (!sink) return;
  try {
    sink(line);
  } catch (...) {
    // A log that cannot be written loses the line; the reader goes on.
  }
}

}  // namespace

void TAKSContext::WriteParsed(const std::string& Line) const { Write(ParsedLog, Line); }
void TAKSContext::WriteError(const std::string& Line) const { Write(ErrorLog, Line); }

void TAKSContext::WriteVerboseMemo(const std::string& Line) const {
  if (!Background && Options.DisplayLog && Options.VerboseLog) Write(Memo, Line);
}

void TAKSContext::ShowCaption(const std::string& Text) const { Write(Caption, Text); }

void TAKSContext::ShowNotice(const std::string& Text) {
  // Comes before the duplicate check, so repeated texts still reach the error log.
  WriteError(Text);
  // A feed that sends ever new texts gets no more than kMaxNotices shown.
  if (NoticesShown.size() >= kMaxNotices || !NoticesShown.insert(Text).second) return;
  Write(Notice, Text);
}

void TAKSContext::RaiseNewCrossing(int32_t lineIDX) const {
  if (FOnNewCrossing) FOnNewCrossing(lineIDX);
}

// On the main thread, path x with {"a":{"b":1}} writes x.a, then x.a.b, then the value; with
// Background set only x.a.
void LogUnhandledJSON(TAKSContext& aks, const std::string& path, const TJson* value) {
  if (value && value->IsObject()) {
    const auto* object = static_cast<const TJsonObject*>(value);
    for (int32_t i = 0; i < object->MemberCount(); ++i) {
      const std::string line = path + "." + object->GetMemberName(i);
      aks.WriteParsed(line);
      if (aks.Background) continue;  // the worker writes the first level only
      aks.WriteVerboseMemo(line);
      LogUnhandledJSON(aks, line, object->GetMemberValue(i));
    }
  } else if (value && value->IsArray()) {
    if (aks.Background) return;
    // Each element gets the same path, x^ for an array at x, without its index.
    for (int32_t i = 0; i < value->ElementCount(); ++i) LogUnhandledJSON(aks, path + "^", value->GetAt(i));
  } else {
    const std::string line = "->\"" + aks::JsonText(value) + "\"";
    aks.WriteVerboseMemo(line);
    aks.WriteParsed(line);
  }
}
