"""A check script run on a tiny planted tree, for the layer and code-map checks' tests."""
import os
import subprocess
import sys
import tempfile


def run_on_tree(script, files):
    """The script's exit code and output on a temporary tree holding the given files."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as out:
                out.write(text)
        done = subprocess.run([sys.executable, script, '--root', root], capture_output=True, text=True)
        return done.returncode, done.stdout
