#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one way the program asks for a file name. Every dialog goes through ask(), so tests can
// answer without a window: a handler installed with setHandler() receives each request and returns
// the chosen path ("" for a cancelled dialog). Without a handler a QFileDialog is shown.
class FileDialogs
{
public:
    enum class Mode {
        Save, // the folder must exist; an existing file is replaced only after the user agreed
        Open, // the file must exist
    };

    struct Request
    {
        Mode mode = Mode::Open;
        QString title;
        QString filter;         // "All files (*.*);;Config Data (*.seq)"
        QString selectedFilter; // the filter chosen when the dialog opens
        QString directory;      // where the dialog starts
    };

    using Handler = std::function<QString(const Request &)>;

    // Installs the handler that answers every dialog; an empty handler brings back real dialogs.
    static void setHandler(Handler handler);

    // The chosen path, or "" when the dialog was cancelled.
    static QString ask(const Request &request, QWidget *parent = nullptr);
};
