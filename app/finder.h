#ifndef FINDER_H
#define FINDER_H

#include "searchpattern.h"
#include "searchworker.h"

#include <QList>
#include <QObject>

class FindDialog;
class HexWidget;
class QAction;
class QShortcut;
class QTimer;
class SearchJob;

// Find: the dialog and Find Next and Find Previous with the last pattern, which the Go
// menu's actions trigger. The search runs off the GUI thread; its hit becomes the selection
// and is brought on screen as Go to Offset does.
class Finder : public QObject
{
    Q_OBJECT

public:
    // Both must outlive this object; the window becomes its parent.
    Finder(QWidget *window, HexWidget *hex_widget);
    ~Finder() override;

    // Actions whose keys work in the Find dialog as in the window (Find Next, Find Previous).
    void share_keys(const QList<QAction *> &actions);

public slots:
    // Shows the Find dialog while a file is open.
    void ask_pattern();
    void find_next();
    void find_previous();
    // Stops a running search; nothing is selected by it.
    void cancel();

private slots:
    void drop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find_typed(bool backward_search);
    void search(bool backward_search);
    void finish(const SearchWorker::Result &result);
    QString show_outcome(const SearchWorker::Result &result);
    bool show_hit(qint64 offset);
    void show_progress();
    void set_searching(bool searching);
    void tell(const QString &message);

    QWidget *window;
    HexWidget *hex_widget;
    FindDialog *dialog = nullptr;
    SearchJob *job;
    QTimer *progress_timer;
    QShortcut *escape;
    QList<QAction *> dialog_keys;
    SearchPattern pattern;
    bool backward = false;
};

#endif
