#include "feeds/supplier/AKSDispatch.h"

#include <exception>
#include <mutex>
#include <optional>

#include "common/Json.h"
#include "common/TimeText.h"
#include "common/Tokens.h"
#include "feeds/supplier/AnalysisReaders.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/FeedBuffer.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One day in the date-time unit.
constexpr double kOneSecond = 1.0 / 86400.0;

std::string Indented(const TJson* value) { return value ? value->ToString(true, false, 2) : "null"; }

// An error-log entry: its text, then the value as indented JSON.
void LogFailure(TAKSContext& aks, const std::string& text, const TJson* value) {
  aks.WriteError(text);
  aks.WriteError(Indented(value));
}

// The memo shows at most this many bytes of a line: a peer's line of
// megabytes would cost the window's wrapped layout seconds and its memory.
constexpr size_t kMemoLineBytes = 1000;

void MemoLine(TAKSContext& aks, const std::string& text) {
  if (text.size() <= kMemoLineBytes) {
    aks.AKSResult += text + "\r\n";
    return;
  }
  // The first part, cut before a character's continuation bytes, and the
  // whole line's length (the processing log keeps the whole line).
  size_t cut = kMemoLineBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  aks.AKSResult += text.substr(0, cut) + " ... (" + std::to_string(text.size()) + " characters)\r\n";
}

// Runs a decoder; a failure logs its text and the value.
template <typename Decoder>
void Guarded(TAKSContext& aks, const char* text, const TJson* value, Decoder decode) {
  try {
    decode();
  } catch (const std::exception&) {
    LogFailure(aks, text, value);
  }
}

// A data message's JSON, parsed without the model's lock (a message of
// megabytes takes a while); Failed when it is no JSON.
struct TParsedData {
  TJsonPtr Value;
  bool Failed = false;
};

TParsedData ParseData(const std::string& data) {
  TParsedData parsed;
  try {
    parsed.Value = TJsonParser().ParseUtf8(data);
  } catch (const std::exception&) {
    parsed.Failed = true;
  }
  return parsed;
}

void ProcessData(IAKSClient& Client, const TAKSMessage& m, const TParsedData& data) {
  TAKSContext& aks = Client.Context();
  if (data.Failed) {
    aks.WriteError("ERROR ParseUtf8:" + m.Data);
    return;
  }
  const TJson* parsed = data.Value.get();
  if (!parsed || !parsed->IsObject()) return;
  const auto* object = static_cast<const TJsonObject*>(parsed);
  const TAKSChannelBoxes boxes = Client.ChannelBoxes();
  for (int32_t i = 0; i < object->MemberCount(); ++i) {
    const std::string& name = object->GetMemberName(i);
    const TJson* value = object->GetMemberValue(i);
    if (!aks.Background && aks.DisplayJSON) {
      try {
        aks.DisplayJSON(name, value);
      } catch (...) {
        // The tree is a view: its failure leaves the message's decoding alone.
      }
    }
    if (name == "timing") {
      if (boxes.ProcessAKS && boxes.Timing)
        Guarded(aks, "ERROR processtiming:", value, [&] { processtiming(Client, value); });
    } else if (name == "weather") {
      if (boxes.Weather) Guarded(aks, "ERROR processweather:", value, [&] { processweather(Client, value); });
    } else if (name == "raceControl") {
      if (boxes.RaceControl)
        Guarded(aks, "ERROR processraceControl:", value, [&] { processraceControl(Client, value); });
    } else if (name == "gps") {
      if (boxes.GPS) Guarded(aks, "ERROR gps:", value, [&] { ProcessGPS(Client, value); });
    } else if (name == "rgps") {
      if (boxes.RGPS) Guarded(aks, "ERROR rgps:", value, [&] { ProcessRGPS(Client, value); });
    } else {
      LogFailure(aks, "UNKNOW MEMBER:", value);
    }
  }
}

// The LOGIN reply: its name, its ping rate and the channels joined again.
// Not guarded: a reply that does not parse reaches the caller.
void ProcessLogin(IAKSClient& Client, const TAKSMessage& m, bool fromThread) {
  TJsonPtr parsed = TJsonParser().ParseUtf8(m.Data);
  if (!parsed || !parsed->IsObject()) return;
  const auto* object = static_cast<const TJsonObject*>(parsed.get());
  if (const TJson* name = object->GetMember("name"); name && name->IsString())
    Client.Context().ProtocolName = name->AsString();
  std::optional<double> rate;
  if (const TJson* ping = object->GetMember("pingRate"); ping && ping->IsNumber()) rate = ping->AsNumber();
  Client.LoginReplied(rate, fromThread);
}

}  // namespace

TAKSMessage CutAKSMessage(std::string_view Line) {
  TAKSMessage m;
  m.CommandID = NextToken(Line, ":");
  m.MessageID = NextToken(Line, ":");
  m.Channel = NextToken(Line, ":");
  m.Data = std::string(Line);
  return m;
}

bool WriteWaitingRows(IAKSClient& Client) { return WriteFlagRowsStep(Client.Context()); }

void ProcessPacket(IAKSClient& Client, std::string_view Line, bool fromThread) {
  const TDateTime started = Client.NowStamp();
  TAKSMessage m = CutAKSMessage(Line);
  // The data is parsed before the model's lock is taken (when the caller
  // does not hold it), so the windows do not wait for the parse.
  const bool process = m.CommandID == "JSON" && Client.ChannelBoxes().ProcessAKS;
  const TParsedData data = process ? ParseData(m.Data) : TParsedData{};
  Lock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.Background = fromThread;
  aks.Data = m.Data;
  const std::string line = m.CommandID + ":" + m.MessageID + ":" + m.Channel + ":" + m.Data;
  const std::string& type = m.CommandID;
  if (type == "JSON") {
    Client.SetAKSStatus("Receiving Data");
    if (process) ProcessData(Client, m, data);
  } else if (type == "LOGIN") {
    Client.SetAKSStatus("Logged In");
    MemoLine(aks, line);
    ProcessLogin(Client, m, fromThread);
  } else if (type == "JOIN" || type == "LEAVE") {
    MemoLine(aks, line);
    aks.WriteParsed(line);
  } else if (type == "CMD") {
    MemoLine(aks, line);
  } else if (type == "ERROR") {
    Client.SetAKSStatus("ERROR");
    MemoLine(aks, line);
    aks.WriteParsed("ERROR: " + line);
  } else if (type == "ACK") {
    Client.SetAKSStatus("ACK");
    if (aks.Options.DisplayLog) MemoLine(aks, line);
    aks.WriteParsed(line);
  } else if (type.find(" AKS ") != std::string::npos) {
    MemoLine(aks, line);
  } else if (!type.empty()) {
    MemoLine(aks, "UNKNOWN message type: " + line);
    aks.WriteParsed("*** UNKNOWN message type: " + line);
  }
  const TDateTime took = Client.NowStamp() - started;
  if (took > kOneSecond)
    MemoLine(aks, m.CommandID + ":" + m.MessageID + ":" + m.Channel + ":" + m.Data.substr(0, 50) + "... - took " +
                      FormatSeconds(took * 86400.0, true, 3, '.') + " s.");
}

void processtiming(IAKSClient& Client, const TJson* value) {
  Lock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  if (!value || !value->IsObject()) {
    LogUnhandledJSON(aks, "*** unknown timingobject->", value);
    return;
  }
  const auto* timing = static_cast<const TJsonObject*>(value);
  aks.AKSProcessingChannel = "timing";
  Client.Stamps().timingTimestamp = Client.NowStamp();
  if (const TJson* session = timing->GetMember("session")) {
    try {
      ProcessSession(aks, session);
    } catch (const std::exception&) {
      LogFailure(aks, "ERROR processing timing.session:", value);
    }
  }
  if (const TJson* analysis = timing->GetMember("analysis")) {
    try {
      if (!analysis->IsObject()) throw std::runtime_error("analysis is no object");
      ProcessAnalysis(Client, *static_cast<const TJsonObject*>(analysis));
    } catch (const std::exception&) {
      LogFailure(aks, "ERROR processing timing.analysis:", value);
    }
  }
  if (const TJson* combined = timing->GetMember("combined")) LogUnhandledJSON(aks, "combined.", combined);
  if (const TJson* live = timing->GetMember("liveEvents"); live && aks.Options.LiveEvents) {
    try {
      ProcessLiveEvents(Client, live);
    } catch (const std::exception&) {
      LogFailure(aks, "ERROR processing timing.liveEvents:", value);
    }
  }
  for (int32_t i = 0; i < timing->MemberCount(); ++i) {
    const std::string& name = timing->GetMemberName(i);
    if (name == "session" || name == "analysis" || name == "combined" || name == "liveEvents") continue;
    LogUnhandledJSON(aks, "Unknown Object." + name, timing->GetMemberValue(i));
  }
}

