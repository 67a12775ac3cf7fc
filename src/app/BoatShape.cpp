/*
 * Builds the boat's outlines from fixed painting coordinates on the first call and returns that
 * same constant object afterwards.
 */
#include "app/BoatShape.h"

namespace kelmo {

namespace {

BoatShape makeBoat() {
    BoatShape boat;
    QPainterPath& hull = boat.hull;
    hull.setFillRule(Qt::WindingFill);
    hull.moveTo(1167, 615);
    hull.quadTo(1171, 614, 1169, 624);
    hull.cubicTo(1184, 639, 1238, 644, 1283, 638);
    hull.quadTo(1295, 635, 1290, 625);
    hull.lineTo(1293, 625);
    hull.quadTo(1298, 645, 1285, 655);
    hull.quadTo(1229, 658, 1176, 655);
    hull.quadTo(1160, 646, 1167, 615);
    hull.closeSubpath();

    // Left, top, width, height: it spans x 1213.4 to 1216.6 and y 494 to 641.
    boat.mast = QRectF(1213.4, 494, 3.2, 147);

    QPainterPath& rigging = boat.rigging;
    // Adds one open subpath per call; the list must hold at least one point, because the first is
    // read before the loop.
    const auto line = [&](std::initializer_list<QPointF> points) {
        auto point = points.begin();
        rigging.moveTo(*point);
        for (++point; point != points.end(); ++point) rigging.lineTo(*point);
    };
    line({{1168, 623}, {1215, 494}, {1216, 641}});
    line({{1216, 496}, {1265, 475}});
    line({{1264, 479}, {1291, 633}});
    line({{1177, 632}, {1279, 630}});
    line({{1175, 626}, {1182, 630}, {1180, 637}});
    line({{1278, 629}, {1291, 636}});
    line({{1225, 626}, {1230, 641}});

    QPainterPath& sail = boat.sail;
    sail.setFillRule(Qt::WindingFill);
    sail.moveTo(1182, 631);
    sail.quadTo(1200, 552, 1265, 475);
    sail.cubicTo(1255, 503, 1266, 612, 1279, 631);
    sail.quadTo(1234, 621, 1182, 631);
    sail.closeSubpath();
    return boat;
}

}  // namespace

const BoatShape& boatShape() {
    // Concurrent first callers still get one initialisation, and the reference stays valid until
    // static destruction at exit.
    static const BoatShape boat = makeBoat();
    return boat;
}

}  // namespace kelmo
