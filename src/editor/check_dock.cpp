/*
 * Builds the 检查 dock's list and fix button, and keeps a vector of findings in step with the skin.
 * Refresh checks the requested parts, keeps the older findings of the other parts, sorts by
 * severity, and has Fill rebuild the list. Each row stores its index into findings_, and Current
 * reads that index back. Choose maps a finding to a tab with TabOf and asks that page to select
 * the element. ApplyFix hands the finding's fix edit to the container.
 */
#include "editor/check_dock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/container.h"
#include "editor/page.h"
#include "editor/view_right.h"
#include "skin/skin.h"

namespace editor {

namespace {

// The tabs of the standard registry the findings lead to.
constexpr int kInfoTab = 0;
constexpr int kFontTab = 1;
constexpr int kStatusTab = 2;
constexpr int kCandidateHTab = 3;
// Choose only uses one of these indices when it is below panel_->PageCount().
constexpr int kCandidateVTab = 4;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// Error, Warning and Note become 错误, 警告 and 提示; any other value gets an empty label.
QString SeverityLabel(skincheck::Severity severity) {
    switch (severity) {
        case skincheck::Severity::Error:
            return QStringLiteral("错误");
        case skincheck::Severity::Warning:
            return QStringLiteral("警告");
        case skincheck::Severity::Note:
            return QStringLiteral("提示");
    }
    return {};
}

}  // namespace

CCheckDock::CCheckDock(IContainer* container, CViewRight* panel, QWidget* parent)
    : QDockWidget(QStringLiteral("检查"), parent),
      container_(container),
      panel_(panel),
      list_(new QTreeWidget),
      fix_(new QPushButton(QStringLiteral("修复"))),
      summary_(new QLabel) {
    setObjectName(QStringLiteral("checkDock"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    list_->setObjectName(QStringLiteral("checkList"));
    list_->setAccessibleName(QStringLiteral("检查结果"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels(
        {QStringLiteral("级别"), QStringLiteral("位置"), QStringLiteral("元素"), QStringLiteral("说明")});
    list_->header()->setStretchLastSection(true);
    fix_->setObjectName(QStringLiteral("fixButton"));
    fix_->setEnabled(false);
    summary_->setObjectName(QStringLiteral("checkSummary"));

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    bar->addWidget(summary_, 1);
    bar->addWidget(fix_);
    layout->addLayout(bar);
    layout->addWidget(list_);
    setWidget(body);

    // Fix is enabled only for a finding whose action kind is not None, and its tooltip is the
    // finding's fix text; with no current row both are cleared.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        const skincheck::Finding* f = Current();
        fix_->setEnabled(f && f->action.kind != skincheck::FixAction::Kind::None);
        fix_->setToolTip(f ? Q(f->fix) : QString());
    });
    // A click and an activation both go to the finding's tab.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { Choose(); });
    connect(list_, &QTreeWidget::itemActivated, this, [this] { Choose(); });
    connect(fix_, &QPushButton::clicked, this, [this] { ApplyFix(); });
}

void CCheckDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // Shown the first time, the dock takes a height of its own, not whatever the layout has left.
    if (!sized_) {
        sized_ = true;
        if (auto* window = qobject_cast<QMainWindow*>(parentWidget()))
            window->resizeDocks({this}, {kFirstHeight}, Qt::Vertical);
    }
    // Refresh sees stale_ and checks every part, not just the ones the last edit touched.
    if (stale_) Refresh();
}

void CCheckDock::Refresh(unsigned parts) {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    // Without a skin the list empties and stale_ clears, whether or not the dock is visible.
    if (!skin) {
        findings_.clear();
        stale_ = false;
        Fill();
        return;
    }
    // A hidden dock only marks itself stale; showEvent does the work when it appears.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // Once stale, any part's older findings may be out of date, so the whole skin is checked.
    if (stale_) parts = skinedit::kPartAll;
    std::vector<skincheck::Finding> fresh =
        skincheck::CheckSkin(*skin, skincheck::CheckSource::Models, parts);
    // The findings of the parts that were not checked again stay.
    for (skincheck::Finding& f : findings_) {
        // A finding is carried over only when it shares no bit with the checked parts: with parts
        // 0b010, a finding tagged 0b101 stays, while one tagged 0b011 is dropped because the fresh
        // check replaced it. findings_ is left moved-from here and is overwritten below.
        if ((f.parts & parts) == 0) fresh.push_back(std::move(f));
    }
    // The sort uses the enum's value, which Fill also uses as the index of its error, warning and
    // note counts. Being stable, it keeps the check's own order within a severity and puts
    // carried-over findings after fresh ones of the same severity.
    std::stable_sort(
        fresh.begin(), fresh.end(),
        [](const skincheck::Finding& a, const skincheck::Finding& b) { return a.severity < b.severity; });
    findings_ = std::move(fresh);
    stale_ = false;
    Fill();
}

void CCheckDock::Fill() {
    list_->clear();
    // There is one counter per severity, indexed by the enum value; the summary reads them in the
    // order errors, warnings, notes.
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < findings_.size(); ++i) {
        const skincheck::Finding& f = findings_[i];
        ++counts[static_cast<int>(f.severity)];
        QString place = Q(f.file);
        // The place is the file, with ":line" appended only for a positive line, e.g.
        // candidate.xml:12.
        if (f.line > 0) place += QStringLiteral(":%1").arg(f.line);
        auto* item = new QTreeWidgetItem(
            list_,
            {SeverityLabel(f.severity), place, Q(f.element),
             Q(f.message) + (f.fix.empty() ? QString() : QStringLiteral("（修复：%1）").arg(Q(f.fix)))});
        // The row remembers its index in findings_ so Current can find the finding again; this
        // index stays valid only until findings_ is next replaced, which Fill always follows.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(3, Q(f.message));
        // The accessible text carries the finding's code rather than its message.
        item->setData(0, Qt::AccessibleTextRole, QString::fromStdString(f.code));
    }
    summary_->setText(
        findings_.empty()
            ? QStringLiteral("没有发现问题")
            : QStringLiteral("%1 个错误，%2 个警告，%3 个提示").arg(counts[0]).arg(counts[1]).arg(counts[2]));
    for (int c = 0; c < 3; ++c) list_->resizeColumnToContents(c);
    // After the rebuild no row is current, so the button starts disabled until one is chosen.
    fix_->setEnabled(false);
}

const skincheck::Finding* CCheckDock::Current() const {
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item) return nullptr;
    const int index = item->data(0, Qt::UserRole).toInt();
    // An index outside findings_ yields null rather than a finding.
    return index >= 0 && index < static_cast<int>(findings_.size()) ? &findings_[static_cast<size_t>(index)]
                                                                    : nullptr;
}

// Lowers the file name character by character, so Candidate.XML matches candidate.xml. Inside
// candidate.xml, elements starting with clr or font go to the font tab. Those starting with V_, or
// exactly CandidateWin/bkgroundV, go to the vertical window, and every other element goes to the
// horizontal one. Any other file gives -1.
int CCheckDock::TabOf(const skincheck::Finding& f) {
    std::wstring file = f.file;
    for (wchar_t& c : file) c = static_cast<wchar_t>(std::towlower(c));
    if (file == L"skin.xml") return kInfoTab;
    if (file == L"status.xml") return kStatusTab;
    if (file != L"candidate.xml") return -1;
    const std::wstring& e = f.element;
    if (e.rfind(L"clr", 0) == 0 || e.rfind(L"font", 0) == 0) return kFontTab;
    if (e.rfind(L"V_", 0) == 0 || e == L"CandidateWin/bkgroundV") return kCandidateVTab;
    return kCandidateHTab;
}

void CCheckDock::Choose() {
    const skincheck::Finding* f = Current();
    if (!f || !panel_) return;
    const int tab = TabOf(*f);
    // A finding with no tab, or with a tab the panel does not have, selects nothing.
    if (tab < 0 || tab >= panel_->PageCount()) return;
    // The tab is switched first, so the element is selected on the page now showing.
    panel_->Tabs()->setCurrentIndex(tab);
    if (CPage* page = panel_->Page(tab)) page->SelectElement(Q(f->element));
}

void CCheckDock::ApplyFix() {
    const skincheck::Finding* f = Current();
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (!f || !skin) return;
    // A finding whose fix yields no edit pushes nothing.
    std::unique_ptr<skinedit::CSkinEdit> edit = skincheck::MakeFixEdit(*skin, *f);
    // The edit goes through the frame's stack; the frame's refresh after it checks again.
    if (edit) container_->PushEdit(std::move(edit));
}

}  // namespace editor
