#pragma once
// The designer window of ".fr3" layouts ("Rapor Tasarımcısı"): the design page with its
// bands and objects, the object inspector, the data tree (datasets and their fields,
// variables, functions), the script, page settings and a preview with the engine (F5).
// It is a separate window that never blocks its caller: Open shows it and returns; the
// layout goes back where it came from when the user saves (a file, or whatever the
// caller's save routine writes, e.g. a stored design).
#include "FrxDesignDocument.h"

#include <QFont>
#include <QMainWindow>
#include <QMap>

#include <functional>

class QDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class TFrxDesignCanvas;
class TFrxReport;

struct TFrxDesignerOptions {
    QString Title;          // what the window's title names (the report's name)
    QString FilePath;       // the file the layout is saved to, unless Save is given
    // Writes the layout where it belongs (a stored design); throws EFrxError on failure.
    std::function<void(const QByteArray& layout)> Save;
    // The datasets the program hands the report, with their fields (e.g. "frDB").
    QMap<QString, QStringList> Fields;
    // Binds data and functions for the preview; false (or none given) shows a few
    // sample rows of the fields above instead.
    std::function<bool(TFrxReport& report)> PrepareReport;
    // Asks a yes/no/cancel question (the program's message routine): 1 yes, 0 no,
    // -1 cancel. Without it, unsaved changes are kept by saving on close.
    std::function<int(const QString& question)> Ask;
};

class TFrxDesigner : public QMainWindow {
    Q_OBJECT
public:
    TFrxDesigner(const QByteArray& layout, TFrxDesignerOptions options, QWidget* parent = nullptr);
    // Opens a designer window on the layout and returns at once; the window deletes
    // itself when closed. A file that does not exist is written at once from
    // `starting` (or an empty layout). Throws EFrxError when the
    // layout cannot be read. A file already open in a designer window brings that
    // window forward.
    static TFrxDesigner* Open(const QByteArray& layout, TFrxDesignerOptions options, QWidget* parent = nullptr);
    static TFrxDesigner* OpenFile(const QString& path, const QByteArray& starting, TFrxDesignerOptions options,
                                  QWidget* parent = nullptr);

    TFrxDesignDocument& Document() { return m_doc; }
    TFrxDesignCanvas* Canvas() const { return m_canvas; }
    // Saves the layout; false (and the reason in the status line) when it failed.
    bool SaveLayout();
    // Prepares the layout with the engine and shows the preview (F5).
    void Preview();
    // The texts of the last preview's pages, page by page, in drawing order.
    const QList<QStringList>& PreviewTexts() const { return m_previewTexts; }
    // The status line's last message (what went wrong or what was done).
    QString LastMessage() const { return m_lastMessage; }

    // Whether every [expression] of a memo text parses; the first fault otherwise.
    // Opens the editor of the selected chart or map (a double-click on it does too);
    // null, and the reason in the status line, when no single chart or map is selected.
    QDialog* EditContent();

    static QString CheckText(const QString& text);
    static QString CheckExpression(const QString& expression);
    // Opens the file in the text editor ($VISUAL, $EDITOR, else xdg-open), writing
    // `starting` there when it is missing; the sentence for the user.
    static QString OpenInTextEditor(const QString& path, const QByteArray& starting = QByteArray());
    // The script's syntax check: empty when the engine reads it all. `layoutFolder` is
    // the folder of the layout's file, where the units it `uses` are read from (the
    // engine's rule: a path relative to it, staying inside it); empty for a layout not
    // kept in a file, which has no units to read.
    static QStringList CheckScript(const QString& script, const QString& layoutFolder = QString());
    // An object's font as the layout gives it, and the properties that give a font.
    static QFont FontOf(const TFrxObject& obj);
    static QList<QPair<QString, QString>> FontProps(const QFont& font);

signals:
    void Saved();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenus();
    void BuildInspector();
    void BuildDataTree();
    void BuildScriptTab();
    void RefreshInspector();
    void RefreshDataTree();
    void RefreshTitle();
    void InspectorEdited(int row, int column);
    void PageSettings();
    void EditExpression();
    void EditFormat();
    void PickFont();
    void PickColor(const QString& prop);
    void AddBandOfClass(const QString& className);
    void Copy();
    void Paste();
    void Say(const QString& message);
    QStringList FieldsOf(const QString& dataset) const;

    TFrxDesignDocument m_doc;
    TFrxDesignerOptions m_options;
    TFrxDesignCanvas* m_canvas = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_inspector = nullptr;
    QTreeWidget* m_dataTree = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QListWidget* m_scriptProblems = nullptr;
    QLabel* m_status = nullptr;
    QString m_lastMessage;
    QList<QStringList> m_previewTexts;
    bool m_refreshing = false;
};
