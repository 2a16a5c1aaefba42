// The registration panels and the lists of registered farms offscreen:
// Enter runs the checks, candidates are taken by a double click, readers
// cannot remove an entry.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui/followup/registered_list.h"
#include "gui/followup/registration_panel.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

// Adds four farms. 2002 and 2003 share the number 900000001 and differ in AE (01 and 02). Only
// 2001 and 2004 have an EU number. 2003 and 2004 are already marked in NachK.
class FollowUpPanels : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        conn().execute("insert into stamm_adr (EDVNR, BS, BN, EU, AE, KURZBEZ, NachK) values "
                       "(2001, '123456789', '12345678', '276091234567890', '01', 'Hof Ährenfeld', ''), "
                       "(2002, '900000001', '90000001', '', '01', 'Gut Ödland', ''), "
                       "(2003, '900000001', '90000002', '', '02', 'Gut Ödland II', 'N'), "
                       "(2004, '45', '45', '276000000000045', '01', 'Kleinhof', 'O')");
    }
    static void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
};

TEST_F(FollowUpPanels, EnterChecksTheNumberAndAnmeldenRegisters) {
    gui::RegistrationPanel panel(*st->ctx, followup::Kind::FollowUp);
    panel.open();
    EXPECT_EQ(panel.keyKind()->text(), "1");
    // Enter strips the leading zeros and fills in AE and the name from the farm that is found.
    panel.number()->setText("00123456789");
    enter(panel.number());
    EXPECT_EQ(panel.number()->text(), "123456789");
    EXPECT_EQ(panel.ae()->text(), "01");
    EXPECT_EQ(panel.nameLabel()->text(), QString::fromUtf8("Hof Ährenfeld"));
    panel.registerButton()->click();
    EXPECT_TRUE(panel.isHidden());
    // Registering marks the farm with NachK 'O', hides the panel and empties its number field.
    EXPECT_EQ(scalar("select NachK from stamm_adr where EDVNR=2001"), "O");
    EXPECT_TRUE(panel.number()->text().isEmpty());
}

TEST_F(FollowUpPanels, SeveralFarmsShowTheirCandidates) {
    gui::RegistrationPanel panel(*st->ctx, followup::Kind::FollowUp);
    panel.open();
    panel.number()->setText("900000001");
    // The message about several farms comes when Enter is pressed.
    st->op.expectMessage(std::string(followup::kSeveralFarms));
    enter(panel.number());
    ASSERT_FALSE(panel.candidates()->isHidden());
    EXPECT_EQ(panel.candidates()->count(), 2);
    EXPECT_TRUE(panel.ae()->styleSheet().contains("yellow"));
    // The order of the candidates is not assumed; the one showing "/ 02" is picked.
    const int second = panel.candidates()->item(0)->text().contains("/ 02") ? 0 : 1;
    st->op.expectMessage(std::string(followup::kOpenFollowUp));
    panel.candidateChosen(second);
    EXPECT_EQ(panel.ae()->text(), "02");
    EXPECT_TRUE(panel.candidates()->isHidden());
}

TEST_F(FollowUpPanels, AnAeTypedAsOneIsSearchedAsZeroOne) {
    gui::RegistrationPanel panel(*st->ctx, followup::Kind::FollowUp);
    panel.open();
    panel.number()->setText("900000001");
    st->op.expectMessage(std::string(followup::kSeveralFarms));
    enter(panel.number());
    // "1" is searched as AE "01", which finds 2002 among the two candidates.
    panel.ae()->setText("1");
    enter(panel.ae());
    EXPECT_EQ(panel.nameLabel()->text(), QString::fromUtf8("Gut Ödland"));
    panel.registerButton()->click();
    EXPECT_EQ(scalar("select NachK from stamm_adr where EDVNR=2002"), "O");
}

TEST_F(FollowUpPanels, BhvWithoutEuNumberIsRefused) {
    gui::RegistrationPanel panel(*st->ctx, followup::Kind::Bhv);
    panel.open();
    panel.number()->setText("900000001");
    panel.ae()->setText("01");
    // The farm is found, but BHV registration needs an EU number, so nothing is marked.
    enter(panel.number());
    EXPECT_EQ(panel.nameLabel()->text(), QString::fromUtf8("Gut Ödland"));
    st->op.expectMessage(std::string(followup::kNoEuNumber));
    panel.registerButton()->click();
    EXPECT_EQ(scalar("select count(*) from stamm_adr where bhv1='B'"), "0");
}

TEST_F(FollowUpPanels, ListSortsNumbersAsNumbersAndReadersCannotRemove) {
    gui::RegisteredList list(*st->ctx, followup::Kind::FollowUp);
    list.open();
    // Only the two farms that are already marked are listed.
    ASSERT_EQ(list.grid()->rowCount(), 2);
    list.grid()->sortItems(0, Qt::AscendingOrder);
    // A numeric sort puts 45 first, where a text sort would put it after "900000001".
    EXPECT_EQ(list.grid()->item(0, 0)->text(), "45");  // not after "900000001"
    EXPECT_EQ(list.grid()->item(1, 3)->text(), "N");
    EXPECT_TRUE(list.deleteButton()->isEnabled());
    list.grid()->setCurrentCell(0, 0);
    list.deleteClicked();
    EXPECT_EQ(list.grid()->rowCount(), 1);
    // Removing an entry sets NachK to an empty text and leaves NKAnmeldung NULL, so the concat
    // gives "-".
    EXPECT_EQ(scalar("select concat(NachK, ifnull(NKAnmeldung,'-')) from stamm_adr where EDVNR=2004"), "-");

    // A station with read access sees the remaining entry but cannot remove it.
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    gui::RegisteredList readOnly(*reader.ctx, followup::Kind::FollowUp);
    readOnly.open();
    EXPECT_EQ(readOnly.grid()->rowCount(), 1);
    EXPECT_FALSE(readOnly.deleteButton()->isEnabled());
}

}  // namespace
}  // namespace palvorin::test
