/*
 * Defines the application-wide variables with their start-up values, the lazily made shared font,
 * and the functions that reset them or apply a parsed command line.
 */
#include "app/AppGlobals.h"

#include <QDir>

#include <memory>

QString StartDirectory;
bool DebugMode = false;
bool FactoryMode = false;
QString AppPassword = QStringLiteral("vordu");
bool PasswordAccepted = false;
QString CommSettings = QStringLiteral("921600,n,8,1");
qint16 IrCommNum = 0;
QString IrCommDevice;
RunningCommand CommandState = RunningCommand::Idle;
StartOptions AppStartOptions;

namespace {

// Created lazily: a QFont made before the application object exists would not pick up the
// platform's default family.
std::unique_ptr<QFont> &fontHolder()
{
    // Kept in a unique_ptr so ResetAppGlobals can drop the font and the next AppFont call builds a
    // fresh one.
    static std::unique_ptr<QFont> font;
    return font;
}

} // namespace

QFont &AppFont()
{
    auto &font = fontHolder();
    if (!font) {
        font = std::make_unique<QFont>();
        font->setPointSize(9);
    }
    return *font;
}

void ResetAppGlobals()
{
    StartDirectory = QDir::currentPath();
    DebugMode = false;
    FactoryMode = false;
    AppPassword = QStringLiteral("vordu");
    PasswordAccepted = false;
    CommSettings = QStringLiteral("921600,n,8,1");
    IrCommNum = 0;
    IrCommDevice.clear();
    CommandState = RunningCommand::Idle;
    AppStartOptions = StartOptions();
    fontHolder().reset();
}

void ApplyStartOptions(const StartOptions &options)
{
    AppStartOptions = options;
    DebugMode = options.debugMode;
    FactoryMode = options.factoryMode;
    // A relative --dir is resolved against the current directory at this call: "logs" run from
    // /work becomes /work/logs.
    StartDirectory = options.dir.isEmpty() ? QDir::currentPath() : QDir(options.dir).absolutePath();
}

QString StartDirectoryFile(const QString &fileName)
{
    // QDir::filePath keeps an absolute fileName as it is instead of joining it onto
    // StartDirectory.
    return QDir(StartDirectory).filePath(fileName);
}
