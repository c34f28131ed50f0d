import QtQuick
import QtTest
import OmblaTest

TestCase {
    name: "TitleDetail"

    function test_similarListAndOptionalYear() {
        var detail = ModelTestHooks.titleDetail(true)
        compare(detail.id, 9)
        compare(detail.name, "Dark")
        verify(detail.isShow)
        compare(detail.year, 2017)
        compare(detail.card.year, 2017)

        compare(detail.similar.length, 2)
        compare(detail.similar[0].name, "1899")
        compare(detail.similar[0].year, 2022)
        compare(detail.similar[1].name, "Loop")
        verify(detail.similar[1].year === undefined, "a card without a year reads undefined")

        compare(detail.primaryFile.id, 2)
        compare(detail.primaryFile.video.height, 1080)
        verify(detail.nextUp === undefined)
    }

    function test_absentYearIsUndefined() {
        var detail = ModelTestHooks.titleDetail(false)
        verify(detail.year === undefined)
        verify(detail.card.year === undefined)
        compare(detail.similar.length, 2)
    }
}
