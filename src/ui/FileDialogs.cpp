/*
 * Routes every file request either to an installed handler or to a modal QFileDialog; the handler
 * lives in one function-local static that setHandler replaces.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace {

FileDialogs::Handler &handler()
{
    static FileDialogs::Handler h;
    return h;
}

} // namespace

void FileDialogs::setHandler(Handler h)
{
    handler() = std::move(h);
}

QString FileDialogs::ask(const Request &request, QWidget *parent)
{
    // A handler answers alone: no window is made and `parent` is not used.
    if (handler())
        return handler()(request);
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    if (request.mode == Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile lets a name that does not exist yet be chosen.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
