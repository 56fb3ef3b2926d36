/*
 * Shows the relay card's settings in a dialog and writes them back on request. The constructor
 * copies the settings of the shared AduCardCls object into the controls, and nothing in that
 * object changes until save runs, so Cancel simply drops the edits. The connection text is read
 * once, when the window is built, and does not follow a card plugged in or removed later.
 */
#include "alarms/frmRelayCard.h"

#include "alarms/AduCardCls.h"
#include "core/Services.h"
#include "platform/widgets/WindowFrame.h"
#include "security/securityCls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kResetMin = 10, kResetMax = 600;

// The entries are added in order from 0, so an entry's index is its relay number, and save depends
// on that. A stored number outside 0 to 7 selects Relay 0: a setting of 9 is shown as Relay 0 and
// saved as 0.
QComboBox* relayList(QWidget* parent, int selected) {
    auto* c = new QComboBox(parent);
    for (int n = 0; n < 8; ++n) c->addItem(QStringLiteral("Relay %1").arg(n));
    c->setCurrentIndex(selected >= 0 && selected < 8 ? selected : 0);
    return c;
}
}  // namespace

frmRelayCard::frmRelayCard(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmRelayCard"));
    setWindowTitle(QStringLiteral("USB Relay Card Setup"));
    frame::set(*this, frame::Close);
    const AduCardCls& card = *svc().aduCard;

    auto* lay = new QVBoxLayout(this);
    statusLab = new QLabel(card.connected() ? QStringLiteral("Status: Relay Card Is Connected.") : QStringLiteral("Status: Relay Card Is Not Connected."), this);
    statusLab->setAlignment(Qt::AlignCenter);
    lay->addWidget(statusLab);

    auto* mainAlmPan = new QGroupBox(QStringLiteral("Main Alarm Contact"), this);
    auto* ml = new QFormLayout(mainAlmPan);
    mRelayAssignCombo = relayList(mainAlmPan, card.alarmAssign);
    almEnbChk = new QCheckBox(mainAlmPan);
    almEnbChk->setChecked(card.alarmEnabled);
    ml->addRow(QStringLiteral("Assign Relay:"), mRelayAssignCombo);
    ml->addRow(QStringLiteral("Enable/Disable:"), almEnbChk);
    lay->addWidget(mainAlmPan);

    auto* dialerAlmPan = new QGroupBox(QStringLiteral("Auto Dialer Alarm Contact"), this);
    auto* dl = new QFormLayout(dialerAlmPan);
    aRelayAssignCombo = relayList(dialerAlmPan, card.dialerAssign);
    adEnbChk = new QCheckBox(dialerAlmPan);
    adEnbChk->setChecked(card.dialerEnabled);
    resetTime = new QSpinBox(dialerAlmPan);
    // A time the entry cannot take (an older file's 5 seconds, say) is shown and saved as it is
    // until the user changes it; then the entry keeps to its own range.
    resetTime->setRange(std::min<int>(kResetMin, card.dialerResetTime), std::max<int>(kResetMax, card.dialerResetTime));
    // The range has to be set before the value, because a spin box clamps what it is given: with
    // Qt's default top of 99, a time of 300 would become 99.
    resetTime->setValue(card.dialerResetTime);
    // Connected only after the value is loaded, or loading it could narrow the range at once and
    // change an older time. With a stored 5 the range starts as 5 to 600; one step up gives 6, the
    // range becomes 10 to 600 and the value moves to 10.
    connect(resetTime, &QSpinBox::valueChanged, this, [this] { resetTime->setRange(kResetMin, kResetMax); });
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(resetTime);
    resetRow->addWidget(new QLabel(QStringLiteral("Seconds"), dialerAlmPan));
    dl->addRow(QStringLiteral("Assign Relay:"), aRelayAssignCombo);
    dl->addRow(QStringLiteral("Enable/Disable:"), adEnbChk);
    dl->addRow(QStringLiteral("Reset Auto Dialer Contact After"), resetRow);
    lay->addWidget(dialerAlmPan);

    auto* buttons = new QHBoxLayout;
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    saveBtn = new QPushButton(QStringLiteral("Close and Save"), this);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(saveBtn);
    lay->addLayout(buttons);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveBtn, &QPushButton::clicked, this, &frmRelayCard::save);
}

// The rights check comes before the first assignment, so a refusal leaves the card's settings
// alone and the window open.
void frmRelayCard::save() {
    Services& s = svc();
    if (!s.security->validateUser(86, QStringLiteral("System"), QStringLiteral("Relay card settings modifed."))) return;
    AduCardCls& card = *s.aduCard;
    // The list index is the relay number, 0 to 7, as relayList built it.
    card.alarmAssign = static_cast<int16_t>(mRelayAssignCombo->currentIndex());
    card.dialerAssign = static_cast<int16_t>(aRelayAssignCombo->currentIndex());
    card.dialerResetTime = static_cast<int16_t>(resetTime->value());
    card.alarmEnabled = almEnbChk->isChecked();
    card.dialerEnabled = adEnbChk->isChecked();
    // A failed write is reported there and the window stays open, so the user knows nothing was kept.
    if (card.writeAlmCardSettings()) accept();
}
