"""The wheel as a user builds and installs it: `python3 -m build --no-isolation --wheel` from
the source tree, offline, then pip into a fresh virtual environment that sees the system's
packages. The installed extension must need no library but the system's, `import vorn` must
come from the environment, and the README's first script must run there.

    python3 wheel_install.py SOURCE WORK JOBS

Everything it makes is under WORK; the source tree is left as it was."""
import os
import shutil
import subprocess
import sys


def run(*args, env=None, **kwargs):
    done = subprocess.run(args, env=env, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed ({done.returncode}):\n"
                 f"{done.stdout[-4000:]}\n{done.stderr[-4000:]}")
    return done.stdout


def main():
    source, work, jobs = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    build_env = dict(env, VORN_WHEEL_BUILD_DIR=os.path.join(work, "build"),
                     CMAKE_BUILD_PARALLEL_LEVEL=jobs)
    dist = os.path.join(work, "dist")
    run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", dist, source,
        env=build_env)
    wheels = os.listdir(dist)
    if len(wheels) != 1:
        sys.exit(f"expected one wheel, found {wheels}")

    venv = os.path.join(work, "venv")
    run(sys.executable, "-m", "venv", "--system-site-packages", venv, env=env)
    python = os.path.join(venv, "bin", "python")
    run(python, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps",
        os.path.join(dist, wheels[0]), env=env)

    where = run(python, "-c", "import vorn._vorn as m; print(m.__file__)", env=env,
                cwd=work).strip()
    if not where.startswith(venv + os.sep):
        sys.exit(f"vorn was imported from {where}, not from the environment")
    for line in run("ldd", where, env=env).splitlines():
        if "=>" not in line:
            continue
        name, target = (s.strip() for s in line.split("=>", 1))
        path = target.split(" (")[0]
        if "not found" in target or not path.startswith(("/lib/", "/usr/lib/")):
            sys.exit(f"the extension needs {name} from {target}, which is no system library")

    first = os.path.join(source, "examples", "first.py")
    with open(os.path.join(source, "README.md")) as f, open(first) as g:
        if g.read() not in f.read():
            sys.exit("README.md does not show examples/first.py as it is")
    print(run(python, first, env=env, cwd=work))


if __name__ == "__main__":
    main()
