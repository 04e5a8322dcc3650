# Reads a DXF drawing with ezdxf and prints its audit result, tables and
# entities one per line, for the DXF export tests.
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
for e in auditor.errors:
    print("error", e.message)
print("version", doc.dxfversion)
for lt in doc.linetypes:
    print("ltype", lt.dxf.name, "|", lt.dxf.description)
for la in doc.layers:
    print("layer", la.dxf.name, la.dxf.color, la.dxf.linetype)
for s in doc.styles:
    print("style", s.dxf.name, s.dxf.font, "%g" % s.dxf.width, "%g" % s.dxf.height)
for d in doc.dimstyles:
    print("dimstyle", d.dxf.name, d.dxf.dimblk,
          " ".join("%g" % d.dxf.get(k, -999) for k in ("dimclrd", "dimdle", "dimclre", "dimexe", "dimexo", "dimasz",
                                                 "dimclrt", "dimtxt", "dimtad", "dimgap")))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "TEXT":
        print("TEXT", e.dxf.layer, "%.3f %.3f" % (e.dxf.insert.x, e.dxf.insert.y), "%g" % e.dxf.height,
              e.dxf.style, "%g" % e.dxf.rotation, "|" + e.plain_text() + "|")
    elif t == "POINT":
        print("POINT", e.dxf.layer, "%.3f %.3f %.3f" % tuple(e.dxf.location))
    elif t == "LINE":
        print("LINE", e.dxf.layer, "%.3f %.3f %.3f" % tuple(e.dxf.start), "%.3f %.3f %.3f" % tuple(e.dxf.end))
    else:
        print("OTHER", t)
