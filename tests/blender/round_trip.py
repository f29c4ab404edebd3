# Opens the model.obj of a model project in Blender and exports it again, as a
# modder does, with Blender's own OBJ importer and exporter:
#   blender -b --factory-startup --python round_trip.py -- \
#     PROJECT [--normals] [--move OBJECT DX DY DZ]
# --normals exports normals as well; --move shifts every vertex of one object
# by an offset given in the OBJ file's coordinates.
import argparse
import os
import sys

import bpy
from bpy_extras.io_utils import axis_conversion
from mathutils import Vector

# The axes of the project's OBJ files: Y up, -Z forward, the importer's and
# exporter's defaults, named here so that a changed default does not go unseen.
FORWARD = "NEGATIVE_Z"
UP = "Y"


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("project")
    parser.add_argument("--normals", action="store_true")
    parser.add_argument("--move", nargs=4, metavar=("OBJECT", "DX", "DY", "DZ"))
    return parser.parse_args(sys.argv[sys.argv.index("--") + 1:])


def empty_scene():
    # The start-up scene holds a cube, a camera and a light; the project's
    # objects must be the only ones exported.
    for thing in list(bpy.data.objects):
        bpy.data.objects.remove(thing)


def move(name, offset):
    thing = bpy.data.objects[name]
    to_blender = axis_conversion(from_forward="-Z", from_up="Y").to_3x3()
    local = thing.matrix_world.inverted().to_3x3() @ (to_blender @ Vector(offset))
    for vertex in thing.data.vertices:
        vertex.co += local


def main():
    args = arguments()
    model = os.path.join(args.project, "model.obj")
    empty_scene()
    bpy.ops.wm.obj_import(filepath=model, forward_axis=FORWARD, up_axis=UP, global_scale=1.0,
                          clamp_size=0.0, import_vertex_groups=False, validate_meshes=False)
    if args.move:
        move(args.move[0], [float(value) for value in args.move[1:]])
    bpy.ops.wm.obj_export(filepath=model, forward_axis=FORWARD, up_axis=UP, global_scale=1.0,
                          export_selected_objects=False, apply_modifiers=True,
                          export_uv=True, export_normals=args.normals, export_colors=False,
                          export_materials=True, export_triangulated_mesh=True,
                          export_curves_as_nurbs=False, export_object_groups=False,
                          export_material_groups=False, export_vertex_groups=False,
                          export_smooth_groups=False)


main()
