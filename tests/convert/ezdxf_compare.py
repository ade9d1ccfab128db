# A DXF fixture of one kind made with ezdxf, converted by dsconvert to a point data file,
# and compared with ezdxf's own rendering of the modelspace (its disassembly into
# primitives with inserts exploded, text left out): total length and bounding box.
# Usage: ezdxf_compare.py CASE DSCONVERT FOLDER. Prints the conversion's exit code and
# messages, then "agree LENGTH_OFF_PERCENT BOX_OFF_PERCENT".
import math, subprocess, sys
import ezdxf
from ezdxf import disassemble
from ezdxf.math import Vec3

TEXT = {'TEXT', 'MTEXT', 'ATTRIB', 'ATTDEF'}

def make(case, path):
    version = 'R12' if case == 'r12' else 'R2018'
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    if case in ('r12', 'r2018', 'binary'):
        msp.add_line((0, 0), (100, 0))
        msp.add_circle((50, 40), 20)
        msp.add_arc((20, 60), 10, 30, 300)
        if case == 'r12':
            msp.add_polyline2d([(0, 0, 0, 0, 0.5), (40, 0, 0, 0, -1), (40, 30)], format='xyseb')
        else:
            msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (40, 0, 0, 0, -1), (40, 30), (10, 30, 0, 0, 0.3)], close=True)
    elif case == 'inserts':
        a = doc.blocks.new('A', base_point=(5, 5))
        a.add_line((0, 0), (20, 0))
        a.add_arc((10, 10), 8, 0, 200)
        a.add_circle((15, 5), 4, dxfattribs={'layer': 'HOLES'})
        b = doc.blocks.new('B')
        b.add_blockref('A', (10, 0), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 30})
        b.add_line((0, 0), (0, 30))
        msp.add_blockref('B', (50, 50), dxfattribs={'rotation': 45, 'xscale': -1, 'yscale': 1})
        msp.add_blockref('A', (100, 0), dxfattribs={'xscale': 1.5, 'yscale': 0.5})
        doc.blocks.new('UNUSED').add_circle((0, 0), 500)
    elif case == 'minsert':
        a = doc.blocks.new('A')
        a.add_lwpolyline([(0, 0), (8, 0), (8, 5)], close=True)
        a.add_circle((4, 2.5), 2)
        msp.add_blockref('A', (10, 10), dxfattribs={'row_count': 3, 'column_count': 4, 'row_spacing': 12, 'column_spacing': 15, 'rotation': 10})
    elif case == 'dimension':
        msp.add_line((0, 0), (50, 0))
        msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(50, 0), override={'dimtsz': 1}).render()
    elif case == 'extrusion':
        n = (0, 0, -1)
        msp.add_arc((20, 10), 10, 0, 120, dxfattribs={'extrusion': n})
        msp.add_circle((-40, 0), 5, dxfattribs={'extrusion': n})
        msp.add_lwpolyline([(0, 0, 0, 0, 0.4), (30, 0), (30, 20)], dxfattribs={'extrusion': n})
        msp.add_line((0, 0), (10, 50))
    elif case == 'ellipse':
        msp.add_ellipse((0, 0), major_axis=(30, 10), ratio=0.4)
        msp.add_ellipse((60, 0), major_axis=(0, 20), ratio=0.5, start_param=0.3, end_param=4.0)
    elif case == 'spline':
        msp.add_open_spline([(0, 0), (10, 30), (30, -20), (50, 40), (70, 0)], degree=3)
        msp.add_rational_spline([(0, 50), (20, 80), (40, 50)], weights=[1, 3, 1], degree=2)
    elif case == 'fitspline':
        msp.add_spline([(0, 0), (10, 30), (30, -20), (50, 40), (70, 0), (90, 10)])
        s = msp.add_spline([(0, 60), (20, 90), (45, 70), (60, 95)])
        s.dxf.start_tangent = (0, 1, 0)
        s.dxf.end_tangent = (1, -1, 0)
    elif case == 'hatch':
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0, 0.3), (40, 0), (40, 30), (0, 30)], is_closed=True)
        h2 = msp.add_hatch()
        ep = h2.paths.add_edge_path()
        ep.add_line((60, 0), (100, 0))
        ep.add_arc((100, 15), 15, -90, 90)
        ep.add_line((100, 30), (60, 30))
        ep.add_ellipse((60, 15), major_axis=(0, 15), ratio=0.5, start_angle=0, end_angle=180)
    elif case == 'hatchsplines':
        ep = msp.add_hatch().paths.add_edge_path()
        ep.add_line((0, 0), (60, 0))
        ep.add_spline(control_points=[(60, 0), (80, 10), (70, 30), (60, 40)],
                      knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
        ep.add_line((60, 40), (0, 40))
        ep.add_spline(fit_points=[(0, 40), (-10, 30), (5, 15), (0, 0)])
    elif case == 'meshes':
        pf = msp.add_polyface()
        pf.append_face([(0, 0, 0), (20, 0, 0), (20, 20, 0), (0, 20, 0)])
        pf.append_face([(20, 0, 0), (40, 0, 5), (40, 20, 5), (20, 20, 0)])
        m = msp.add_polymesh(size=(3, 4))
        for i in range(3):
            for j in range(4):
                m.set_mesh_vertex((i, j), (60 + 10 * j, 10 * i + (j % 2) * 3, 0))
    elif case == 'invisible':
        # Edges marked invisible (a negative vertex number starts one) are not drawn.
        pf = msp.add_polyface()
        pf.append_face([(0, 0, 0), (20, 0, 0), (20, 20, 0), (0, 20, 0)])
        pf.append_face([(20, 0, 0), (40, 0, 5), (40, 20, 5), (20, 20, 0)])
        pf.append_face([(40, 0, 5), (60, 10, 0), (40, 20, 5)])
        for face, hidden in zip(pf.faces(), ((1, 2), (0,), (2,))):
            record = face[-1]
            for i in hidden:
                name = 'vtx%d' % i
                record.dxf.set(name, -abs(record.dxf.get(name)))
    elif case == 'splinefit':
        p = msp.add_polyline2d([(0, 0), (10, 20), (30, 20), (40, 0)])
        p.dxf.flags |= 4
        for v in p.vertices:
            v.dxf.flags |= 16
        for x, y in [(0, 0), (8, 12), (20, 16), (32, 12), (40, 0)]:
            p.append_vertex((x, y), dxfattribs={'flags': 8})
    elif case == 'layers24':
        for i in range(24):
            doc.layers.add('L%d' % i)
            msp.add_line((i * 5, 0), (i * 5, 30 + i), dxfattribs={'layer': 'L%d' % i})
    elif case in ('paperspace', 'paperspace_drawn'):
        msp.add_line((0, 0), (40, 30))
        psp = doc.layout('Layout1')
        psp.add_circle((50, 50), 30)
        psp.add_lwpolyline([(0, 0), (100, 0), (100, 80), (0, 80)], close=True)
    if case == 'binary':
        doc.saveas(path, fmt='bin')
    else:
        doc.saveas(path)
    return doc

def visible_edges(pf):
    # The polyface's edges as its face records mark them: each visible edge once.
    edges = set()
    for face in pf.faces():
        record = face[-1]
        ids = [record.dxf.get('vtx%d' % i, 0) for i in range(4)]
        ids = [i for i in ids if i != 0]
        for k, (v, i) in enumerate(zip(face[:-1], ids)):
            if i > 0:
                w = face[(k + 1) % len(ids)]
                a = (round(v.dxf.location.x, 9), round(v.dxf.location.y, 9))
                b = (round(w.dxf.location.x, 9), round(w.dxf.location.y, 9))
                edges.add((min(a, b), max(a, b)))
    return edges

def flat_length(doc, paperspace):
    ents = list(doc.modelspace())
    if paperspace:
        ents += list(doc.layout('Layout1'))
    ents = [e for e in disassemble.recursive_decompose(ents) if e.dxftype() not in TEXT]
    length, xs, ys = 0.0, [], []
    for pf in [e for e in ents if e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh]:
        # ezdxf's mesh draws every edge; a CAD viewer leaves the invisible ones out.
        ents.remove(pf)
        for a, b in visible_edges(pf):
            length += math.hypot(b[0] - a[0], b[1] - a[1])
            xs += [a[0], b[0]]; ys += [a[1], b[1]]
    for p in disassemble.to_primitives(ents, max_flattening_distance=0.0005):
        if p.mesh is not None:
            # A mesh is drawn as its edges, each once.
            edges = set()
            for face in p.mesh.faces_as_vertices():
                face = [(round(v.x, 9), round(v.y, 9)) for v in face]
                for a, b in zip(face, face[1:] + face[:1]):
                    edges.add((min(a, b), max(a, b)))
                xs += [v[0] for v in face]; ys += [v[1] for v in face]
            length += sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in edges)
            continue
        vs = list(p.vertices())
        for a, b in zip(vs, vs[1:]):
            length += math.hypot(b.x - a.x, b.y - a.y)
        xs += [v.x for v in vs]; ys += [v.y for v in vs]
    return length, (min(xs), min(ys), max(xs), max(ys))

def ours(dat):
    length, xs, ys, last = 0.0, [], [], None
    for line in open(dat, encoding='latin-1'):
        f = line.replace(',', ' ').split()
        if not f or f[0] == 'END':
            if f and f[0] == 'END':
                break
            continue
        x, y = float(f[0]), float(f[1])
        if x >= 999990:
            last = None
            continue
        if last is not None:
            length += math.hypot(x - last[0], y - last[1])
        last = (x, y)
        xs.append(x); ys.append(y)
    return length, (min(xs), min(ys), max(xs), max(ys))

case, dsconvert, folder = sys.argv[1], sys.argv[2], sys.argv[3]
src, dat = folder + '/IN.DXF', folder + '/OUT.DAT'
doc = make(case, src)
if case == 'binary':
    doc = ezdxf.readfile(src)
if case == 'splinefit':
    # ezdxf's disassembly draws the control frame too; a CAD viewer draws the fit only.
    for p in doc.modelspace().query('POLYLINE'):
        for v in list(p.vertices):
            if v.dxf.flags & 16:
                p.vertices.remove(v)
paperspace = case == 'paperspace_drawn'
args = [dsconvert, src, dat, '--frame', '10,7.5', '--maxpts', '32759'] + (['--paperspace'] if paperspace else [])
r = subprocess.run(args, capture_output=True, text=True, timeout=60)
print('exit', r.returncode, r.stderr.strip().replace('\n', ' | '))
if r.returncode != 0:
    sys.exit(0)
L, box = flat_length(doc, paperspace)
l, b = ours(dat)
size = max(box[2] - box[0], box[3] - box[1])
print('length ezdxf %.4f ours %.4f' % (L, l))
print('box ezdxf %s ours %s' % (['%.3f' % v for v in box], ['%.3f' % v for v in b]))
print('agree %.4f %.4f' % (abs(l - L) / L * 100, max(abs(p - q) for p, q in zip(box, b)) / size * 100))
