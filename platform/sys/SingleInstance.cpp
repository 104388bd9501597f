#include "platform/sys/SingleInstance.h"

#include "platform/sys/SystemFacts.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::string UserRuntimeFolder() {
  if (const char* Env = std::getenv("XDG_RUNTIME_DIR"); Env && *Env == '/') {
    struct stat St {};
    if (::lstat(Env, &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 077) == 0)
      return std::string(Env) + "/";
  }
  // Qt makes a private folder of its own when the variable is not usable.
  std::string Folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
  if (Folder.empty()) Folder = "/tmp";
  return Folder + "/";
}

namespace {
std::string FileNameOf(const std::string& Title) {
  std::string Out;
  for (const char C : Title) {
    const bool Plain =
        (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '.' || C == '-' || C == '_';
    Out += Plain ? C : '_';
  }
  return Out.empty() ? std::string("Korvane") : Out;
}
}  // namespace

TSingleInstance::TSingleInstance(const std::string& AppTitle, QObject* Parent)
    : QObject(Parent), FName(FileNameOf(AppTitle)) {}

TSingleInstance::~TSingleInstance() { Unlock(); }

std::string TSingleInstance::LockFileName() const { return UserRuntimeFolder() + FName + ".lock"; }
std::string TSingleInstance::ServerName() const {
  // A socket's path has room for about a hundred characters: the title is
  // shortened to a hash of it.
  uint32_t Hash = 2166136261u;
  for (const char C : FName) Hash = (Hash ^ static_cast<unsigned char>(C)) * 16777619u;
  char Short[32];
  std::snprintf(Short, sizeof Short, "korvane-%08x", Hash);
  const std::string Path = UserRuntimeFolder() + Short + ".sock";
  if (Path.size() <= 100) return Path;
  // Qt then keeps it in the temporary folder, open to this user only.
  return std::string(Short) + "-" + std::to_string(::geteuid());
}

bool TSingleInstance::TryLock(int WaitMs) {
  if (Locked()) return true;
  if (!FLock) {
    FLock = std::make_unique<QLockFile>(QString::fromStdString(LockFileName()));
    // A copy that runs for hours keeps its lock: only a lock whose process is
    // gone counts as stale, never an old one.
    FLock->setStaleLockTime(0);
  }
  return FLock->tryLock(WaitMs);
}

bool TSingleInstance::Locked() const { return FLock && FLock->isLocked(); }

bool TSingleInstance::LockRefused() const { return FLock && FLock->error() == QLockFile::LockFailedError; }

void TSingleInstance::Unlock() {
  if (FServer) {
    FServer->close();
    delete FServer;
    FServer = nullptr;
  }
  if (FLock) FLock->unlock();
}

bool TSingleInstance::Listen() {
  if (!Locked()) return false;
  if (FServer) return true;
  const QString Name = QString::fromStdString(ServerName());
  // A socket left by a copy that died; we hold the lock, so it is no one's.
  QLocalServer::removeServer(Name);
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(Name)) {
    delete FServer;
    FServer = nullptr;
    return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* S = FServer->nextPendingConnection()) {
      connect(S, &QLocalSocket::disconnected, S, &QObject::deleteLater);
      connect(S, &QLocalSocket::readyRead, this, [this, S] {
        while (S->canReadLine()) {
          const QByteArray Line = S->readLine(256).trimmed();
          if (Line == "raise" || Line.startsWith("raise ")) emit raiseRequested(QString::fromUtf8(Line.mid(6)));
        }
        // Nothing but short request lines is read.
        if (S->bytesAvailable() > 256) S->abort();
      });
    }
  });
  return true;
}

bool TSingleInstance::SendRaise(const std::string& WindowClass, int TimeoutMs) {
  QLocalSocket S;
  S.connectToServer(QString::fromStdString(ServerName()));
  if (!S.waitForConnected(TimeoutMs)) return false;
  S.write(QByteArray("raise ") + QByteArray::fromStdString(WindowClass) + "\n");
  const bool Sent = S.waitForBytesWritten(TimeoutMs);
  S.disconnectFromServer();
  if (S.state() != QLocalSocket::UnconnectedState) S.waitForDisconnected(TimeoutMs);
  return Sent;
}

bool SingleInstanceCheck(TSingleInstance& Instance, const TSingleInstanceOptions& Options) {
  bool Held = Instance.TryLock();
  // A lock that cannot be made at all (no runtime folder) does not keep the
  // program from starting.
  if (!Held && !Instance.LockRefused()) return true;
  if (!Held && (HasCmdLineText("UPDATING") || HasCmdLineText("INSTALLING"))) {
    // The copy being replaced may still be closing.
    for (int I = 0; I < Options.Retries && !Held; ++I) {
      Held = Instance.TryLock(Options.RetryWaitMs);
      if (!Held && Options.Retried) Options.Retried(I + 1);
    }
  }
  if (Held) {
    Instance.Listen();
    return true;
  }
  Instance.SendRaise(Options.WindowClass);
  if (Options.Exit)
    Options.Exit();
  else
    std::exit(0);
  return false;
}
